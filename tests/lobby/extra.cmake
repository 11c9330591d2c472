# The lobby tests run the built driftwood-lobby; the pure room logic is linked in as well.
target_link_libraries(test_${d} PRIVATE dw_lobby)
add_dependencies(test_${d} driftwood-lobby)
target_compile_definitions(test_${d} PRIVATE DW_LOBBY_BIN="$<TARGET_FILE:driftwood-lobby>")
