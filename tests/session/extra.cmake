add_dependencies(test_${d} driftwood)
