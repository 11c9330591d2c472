# The translation tests read the compiled catalogues and the template the build extracts.
add_dependencies(test_engine dw_catalogues)
