# The real window played with real X input events: the built game on a private Xvfb, xdotool's
# pointer and keys, xwd's pictures of the screen.
target_link_libraries(test_window PRIVATE dw_test_gl_support)
add_dependencies(test_window driftwood)
