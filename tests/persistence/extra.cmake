# The map tool tests run the built driftwood-mapkit.
if(TARGET driftwood-mapkit)
  add_dependencies(test_${d} driftwood-mapkit)
endif()
