# Attach and detach: the real load, thread-exit and unload hooks only run in a
# shared library, so the tests build a small one from the library's objects
# (the internal static library is compiled position-independent) plus a few
# exported helpers, and a program linked with it in the ordinary way.
set(QVN_ATTACH_DIR ${CMAKE_SOURCE_DIR}/tests/attach)

# TEST-ONLY stand-ins for services not yet in the library (see the file).
set(QVN_ATTACH_PENDING ${QVN_ATTACH_DIR}/pending_services.cpp)

add_library(qvn_attach_testlib SHARED ${QVN_ATTACH_DIR}/attach_testlib.cpp ${QVN_ATTACH_PENDING})
target_link_libraries(qvn_attach_testlib PRIVATE
  -Wl,--whole-archive qvn_internal -Wl,--no-whole-archive)
set_target_properties(qvn_attach_testlib PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/attach)

add_executable(attach_linked_exit ${QVN_ATTACH_DIR}/linked_exit.cpp)
target_link_libraries(attach_linked_exit PRIVATE qvn_attach_testlib)

foreach(t test_attach_attach_steps test_attach_vml_state test_attach_attach_unload)
  if(TARGET ${t})
    target_sources(${t} PRIVATE ${QVN_ATTACH_PENDING})
  endif()
endforeach()

# Tells test program `test` where helper targets are, as pairs of a macro
# name and a target: the macro holds the target's file path.
function(qvn_attach_helper_paths test)
  if(NOT TARGET ${test})
    return()
  endif()
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args macro helper)
    target_compile_definitions(${test} PRIVATE ${macro}="$<TARGET_FILE:${helper}>")
    add_dependencies(${test} ${helper})
  endwhile()
endfunction()

qvn_attach_helper_paths(test_attach_attach_unload
  QVN_ATTACH_TESTLIB_PATH qvn_attach_testlib QVN_ATTACH_LINKED_EXIT_PATH attach_linked_exit)

# A stand-in tracing tool for the spin-lock tests, under the name the library
# looks for, in a folder of its own, and the probe program those tests run
# with that folder (or an empty one) on the library search path.
add_library(qvn_fake_tpxnotify SHARED ${QVN_ATTACH_DIR}/fake_tpxnotify.cpp)
set_target_properties(qvn_fake_tpxnotify PROPERTIES
  OUTPUT_NAME tpxnotify LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tpx_tool)
add_executable(tpx_probe ${QVN_ATTACH_DIR}/tpx_probe.cpp)
target_link_libraries(tpx_probe PRIVATE qvn_internal)
qvn_attach_helper_paths(test_runtime_core_spinlock
  QVN_FAKE_TPX_PATH qvn_fake_tpxnotify QVN_TPX_PROBE_PATH tpx_probe)
