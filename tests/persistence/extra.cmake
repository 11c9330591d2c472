# The map tool tests run the built driftwood-mapkit.
if(TARGET driftwood-mapkit)
  add_dependencies(test_${d} driftwood-mapkit)
endif()
# The game-side tests install the built-in maps from the build's assets.
if(TARGET dw_built_in_maps)
  add_dependencies(test_${d} dw_built_in_maps)
endif()
# The sample maps of the map file tests.
target_sources(test_${d} PRIVATE ${CMAKE_SOURCE_DIR}/tests/formats/MapSamples.cpp)
