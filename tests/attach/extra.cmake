# Attach and detach: the real load, thread-exit and unload hooks only run in a
# shared library, so the tests build a small one from the library's objects
# (the internal static library is compiled position-independent) plus a few
# exported helpers, and a program linked with it in the ordinary way.
set(QVN_ATTACH_DIR ${CMAKE_SOURCE_DIR}/tests/attach)

add_library(qvn_attach_testlib SHARED ${QVN_ATTACH_DIR}/attach_testlib.cpp)
target_link_libraries(qvn_attach_testlib PRIVATE
  -Wl,--whole-archive qvn_internal -Wl,--no-whole-archive)
set_target_properties(qvn_attach_testlib PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/attach)

add_executable(attach_linked_exit ${QVN_ATTACH_DIR}/linked_exit.cpp)
target_link_libraries(attach_linked_exit PRIVATE qvn_attach_testlib)

# Tells test file `file` (below tests/) where helper targets are, as pairs
# of a macro name and a target: the macro holds the target's file path. Only
# that file gets the definitions, so the rest of its program keeps hitting
# the compiler cache from another checkout.
function(qvn_attach_helper_paths file)
  qvn_test_program_of(${file} test)
  if(NOT test OR NOT TARGET ${test})
    return()
  endif()
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args macro helper)
    set_property(SOURCE ${CMAKE_SOURCE_DIR}/tests/${file} APPEND PROPERTY
                 COMPILE_DEFINITIONS ${macro}="$<TARGET_FILE:${helper}>")
    add_dependencies(${test} ${helper})
  endwhile()
endfunction()

qvn_attach_helper_paths(attach/test_attach_unload.cpp
  QVN_ATTACH_TESTLIB_PATH qvn_attach_testlib QVN_ATTACH_LINKED_EXIT_PATH attach_linked_exit)

# A stand-in tracing tool for the spin-lock tests, under the name the library
# looks for, in a folder of its own, and the probe program those tests run
# with that folder (or an empty one) on the library search path.
add_library(qvn_fake_tpxnotify SHARED ${QVN_ATTACH_DIR}/fake_tpxnotify.cpp)
set_target_properties(qvn_fake_tpxnotify PROPERTIES
  OUTPUT_NAME tpxnotify LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tpx_tool)
add_executable(tpx_probe ${QVN_ATTACH_DIR}/tpx_probe.cpp)
target_link_libraries(tpx_probe PRIVATE qvn_internal)
qvn_attach_helper_paths(runtime/test_core_spinlock.cpp
  QVN_FAKE_TPX_PATH qvn_fake_tpxnotify QVN_TPX_PROBE_PATH tpx_probe)
