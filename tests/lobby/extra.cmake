# The lobby tests run the built driftwood-lobby; the pure room logic is linked in as well. The
# fleet tests also run a real redis-server (read with hiredis) and headless games as processes.
target_link_libraries(test_${d} PRIVATE dw_lobby PkgConfig::HIREDIS)
target_sources(test_${d} PRIVATE ${CMAKE_SOURCE_DIR}/tests/network/GameProcess.cpp)
add_dependencies(test_${d} driftwood-lobby driftwood)
target_compile_definitions(test_${d} PRIVATE DW_LOBBY_BIN="$<TARGET_FILE:driftwood-lobby>"
                                             DW_GAME_BIN="$<TARGET_FILE:driftwood>")
