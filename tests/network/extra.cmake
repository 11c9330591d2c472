# The shared-game tests run the built driftwood-lobby and headless driftwood processes, and use the
# lobby tests' small wire client.
target_sources(test_${d} PRIVATE ${CMAKE_SOURCE_DIR}/tests/lobby/LobbyHarness.cpp)
add_dependencies(test_${d} driftwood-lobby driftwood)
target_compile_definitions(test_${d} PRIVATE DW_LOBBY_BIN="$<TARGET_FILE:driftwood-lobby>"
                                             DW_GAME_BIN="$<TARGET_FILE:driftwood>")
# The windowed shared game draws on a private Xvfb.
target_link_libraries(test_${d} PRIVATE dw_test_gl_support)
# The room's own state records are played into a real game.
target_link_libraries(test_${d} PRIVATE dw_lobby)
