# The installation as a user meets it (run_install.sh): installed to a
# prefix, moved, and used through pkg-config, plain flags, find_package and
# Python's ctypes. A few seconds: one install, three small builds.
if(QVN_SANITIZE OR CMAKE_C_FLAGS MATCHES "-fsanitize")
  # An instrumented library needs its sanitizer runtime loaded first, which
  # a user's plain program does not do.
  message(STATUS "install test left out of the sanitizer builds")
else()
  add_test(NAME install.moved_prefix
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_install.sh ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR}
                   ${CMAKE_BINARY_DIR}/tests/install ${CMAKE_C_COMPILER} ${CMAKE_GENERATOR}
                   ${CMAKE_MAKE_PROGRAM})
  set_tests_properties(install.moved_prefix PROPERTIES LABELS install TIMEOUT 120 SKIP_RETURN_CODE 77)
endif()
