# The desktop's tests draw the screens on a private Xvfb (Mesa's software OpenGL), and start the
# built game in a window.
target_link_libraries(test_desktop PRIVATE dw_desktop dw_test_gl_support)
add_dependencies(test_desktop driftwood)
