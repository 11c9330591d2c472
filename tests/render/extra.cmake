# The renderer's tests draw with the real renderer on a private Xvfb (Mesa's software OpenGL).
target_link_libraries(test_render PRIVATE dw_render dw_test_gl_support)
