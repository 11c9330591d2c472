# The desktop's tests draw the screens on a private Xvfb (Mesa's software OpenGL), and start the
# built game in a window.
target_link_libraries(test_desktop PRIVATE dw_desktop dw_test_gl_support)
add_dependencies(test_desktop driftwood)
# The multiplayer windows are drawn against a real lobby, with the lobby tests' small client.
target_sources(test_desktop PRIVATE ${CMAKE_SOURCE_DIR}/tests/lobby/LobbyHarness.cpp)
add_dependencies(test_desktop driftwood-lobby)
target_compile_definitions(test_desktop PRIVATE DW_LOBBY_BIN="$<TARGET_FILE:driftwood-lobby>")
# The real-key test drives the windowed game step by step, as the shared-game tests drive theirs.
target_sources(test_desktop PRIVATE ${CMAKE_SOURCE_DIR}/tests/network/GameProcess.cpp)
target_compile_definitions(test_desktop PRIVATE DW_GAME_BIN="$<TARGET_FILE:driftwood>")
