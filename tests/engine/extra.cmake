# The catalogue tests read the compiled catalogues of the build's assets.
add_dependencies(test_engine dw_catalogues)
