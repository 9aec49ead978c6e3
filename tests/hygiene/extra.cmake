# Build hygiene checks that run as tests.
add_test(NAME hygiene.target_symbols
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-target-symbols.sh ${QVN_OBJECTS})
set_tests_properties(hygiene.target_symbols PROPERTIES LABELS hygiene)
