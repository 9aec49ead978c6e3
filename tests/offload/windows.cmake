# The offload layer in a Windows process, under wine: the simulated offload
# library as a DLL in a folder of its own, which the program adds to its DLL
# search path (never the working directory); empty device-library files in
# another. Each CTest test is one process with the environment of its case.
# Included by tests/windows/CMakeLists.txt, which provides qvn_windows_test.
set(QVN_OFFLOAD_TEST_DIR ${CMAKE_SOURCE_DIR}/tests/offload)

add_library(qvn_win_offload_sim SHARED ${QVN_OFFLOAD_TEST_DIR}/sim/tqx_sim.cpp)
target_include_directories(qvn_win_offload_sim PRIVATE ${CMAKE_SOURCE_DIR}/src)
set_target_properties(qvn_win_offload_sim PROPERTIES OUTPUT_NAME tqx_host PREFIX ""
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/offload_sim)

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/offload_workers)
file(TOUCH ${CMAKE_BINARY_DIR}/offload_workers/libqvn_ao_worker.so
           ${CMAKE_BINARY_DIR}/offload_workers/libzorth5.so)

add_executable(win_offload ${QVN_OBJECTS} ${QVN_OFFLOAD_TEST_DIR}/win_offload.cpp)
target_include_directories(win_offload PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/include)
target_compile_definitions(win_offload PRIVATE QVN_BUILDING_LIBRARY=1)
add_dependencies(win_offload qvn_win_offload_sim)

qvn_windows_test(offload.no_library COMMAND win_offload no_library)
set_tests_properties(windows.offload.no_library PROPERTIES
  ENVIRONMENT "${QVN_WINE_ENV};QVN_TKR_ENABLE=1"
  PASS_REGULAR_EXPRESSION "begin=-1 status=2 state=4\nresult=ok\n")
qvn_windows_test(offload.no_fallback COMMAND win_offload no_library)
set_tests_properties(windows.offload.no_fallback PROPERTIES
  ENVIRONMENT "${QVN_WINE_ENV};QVN_TKR_ENABLE=1;QVN_TKR_DISABLE_HOST_FALLBACK=1"
  PASS_REGULAR_EXPRESSION "^AO library failed to initialize!\r?\n$")
qvn_windows_test(offload.simulated COMMAND win_offload simulated)
set_tests_properties(windows.offload.simulated PROPERTIES
  ENVIRONMENT "${QVN_WINE_ENV};QVN_TKR_ENABLE=1;QVN_SIM_KIND=4;OFFLOAD_REPORT=1;QVN_TKR_RESOURCE_LIMIT=0.25"
  FAIL_REGULAR_EXPRESSION "FAIL"
  PASS_REGULAR_EXPRESSION "\\[AO Function\\] DGETRF\r?\n[^\n]*\\[AO DGETRF Workdivision\\] -1\\.00 -1\\.00 0\\.00\r?\n[^\n]*\\[TKR 00\\] \\[AO DGETRF CPU Time\\] [0-9.]+ seconds\r?\n[^\n]*\\[TKR 00\\] \\[AO DGETRF TKR Time\\] 0\\.500000 seconds\r?\n.*result=ok")
