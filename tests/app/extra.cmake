# These tests run the built game as a player's desktop would start it.
add_dependencies(test_${d} driftwood)
if(TARGET dw_built_in_maps)
  add_dependencies(test_${d} dw_built_in_maps)
endif()
# The install and package tests install this very build.
add_dependencies(test_${d} driftwood-mapkit dw_icons)
if(TARGET driftwood-lobby)
  add_dependencies(test_${d} driftwood-lobby)
endif()
target_compile_definitions(test_${d} PRIVATE DW_CMAKE="${CMAKE_COMMAND}" DW_CPACK="${CMAKE_CPACK_COMMAND}")
# The window tests run the game on a private Xvfb.
target_link_libraries(test_${d} PRIVATE dw_test_gl_support)
add_dependencies(test_${d} dw_docs)
# The map tool tests read the sample maps of the map file tests.
target_sources(test_${d} PRIVATE ${CMAKE_SOURCE_DIR}/tests/formats/MapSamples.cpp)
