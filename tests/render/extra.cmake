# The render tests draw with the real renderer on a private Xvfb (Mesa's software OpenGL), and
# start the built game in a window for the smoke test.
target_link_libraries(test_render PRIVATE dw_render dw_desktop)
add_dependencies(test_render driftwood)
