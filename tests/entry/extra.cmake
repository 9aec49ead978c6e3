# The printer with a message library: a test library in a locale folder and
# a test program in the folder above it, apart from every other test program
# so that none of them sees translated texts.
set(QVN_MSGLIB_DIR ${CMAKE_CURRENT_BINARY_DIR}/msglib)
add_library(qvn_test_msg_library SHARED ${CMAKE_CURRENT_LIST_DIR}/fake_msg_library.cpp)
set_target_properties(qvn_test_msg_library PROPERTIES
  OUTPUT_NAME qvn_msg LIBRARY_OUTPUT_DIRECTORY ${QVN_MSGLIB_DIR}/1033)
add_executable(test_entry_msglib ${CMAKE_CURRENT_LIST_DIR}/msglib_check.cpp)
set_target_properties(test_entry_msglib PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QVN_MSGLIB_DIR})
target_link_libraries(test_entry_msglib PRIVATE qvn_test_support GTest::gtest_main)
add_dependencies(test_entry_msglib qvn_test_msg_library)
gtest_discover_tests(test_entry_msglib DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS "entry" TIMEOUT 600)
