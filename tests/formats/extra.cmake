target_link_libraries(test_${d} PRIVATE dw_codecs)
