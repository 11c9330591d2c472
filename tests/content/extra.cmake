# The design tests read the built-in map assets the build makes.
if(TARGET dw_built_in_maps)
  add_dependencies(test_${d} dw_built_in_maps)
endif()
