# Memory-manager scenarios that need optional libraries on the loader's
# search path. Each fake library is built into its own folder under its real
# name; a scenario is one run of mem_probe with LD_LIBRARY_PATH set to the
# folder it needs (the loader reads the path only at process start).
set(QVN_MEM_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/mem)

function(qvn_mem_fake_lib name src out_name dir)
  add_library(${name} SHARED ${src})
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${out_name}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/memlibs/${dir})
  target_compile_definitions(${name} PRIVATE ${ARGN})
endfunction()

qvn_mem_fake_lib(qvn_fake_hx_full ${QVN_MEM_TEST_DIR}/fake_hxalloc.cpp hxalloc hx_full)
qvn_mem_fake_lib(qvn_fake_hx_no_free ${QVN_MEM_TEST_DIR}/fake_hxalloc.cpp hxalloc hx_no_free HX_NO_FREE)
qvn_mem_fake_lib(qvn_fake_hx_null ${QVN_MEM_TEST_DIR}/fake_hxalloc.cpp hxalloc hx_null HX_NULL_CALLOC)
qvn_mem_fake_lib(qvn_fake_hbw ${QVN_MEM_TEST_DIR}/fake_hbvault.cpp hbvault hbw)
qvn_mem_fake_lib(qvn_fake_hbw_old ${QVN_MEM_TEST_DIR}/fake_hbvault.cpp hbvault hbw_old HBW_VERSION=1000999)

add_executable(mem_probe ${QVN_MEM_TEST_DIR}/mem_probe.cpp)
target_link_libraries(mem_probe PRIVATE qvn_test_support ${CMAKE_DL_LIBS})
add_dependencies(mem_probe qvn_fake_hx_full qvn_fake_hx_no_free qvn_fake_hx_null
                 qvn_fake_hbw qvn_fake_hbw_old)

set(QVN_MEM_LIBS ${CMAKE_CURRENT_BINARY_DIR}/memlibs)
# name | scenario | library folder ("" for none) | extra environment
set(QVN_MEM_SCENARIOS
  "no_library|crt||"
  "hxalloc_hooks|hx|hx_full|"
  "hxalloc_missing_variable|hx-refused|hx_no_free|"
  "hxalloc_null_variable|hx-refused|hx_null|"
  "hbvault_unlimited|hbw|hbw|"
  "hbvault_budget|hbw-budget|hbw|QVN_FAST_MEMORY_LIMIT=16"
  "hbvault_too_old|hbw-old|hbw_old|QVN_VERBOSE=1"
  "hbvault_needs_many_core|hbw-no-many-core|hbw|")
foreach(row IN LISTS QVN_MEM_SCENARIOS)
  string(REPLACE "|" ";" f "${row}")
  list(GET f 0 name)
  list(GET f 1 scenario)
  list(GET f 2 dir)
  list(GET f 3 extra_env)
  set(env "QVN_DISABLE_FAST_MM=" "QVN_FAST_MEMORY_LIMIT=")
  if(extra_env)
    list(APPEND env "${extra_env}")
  endif()
  if(dir)
    list(APPEND env "LD_LIBRARY_PATH=${QVN_MEM_LIBS}/${dir}")
  else()
    list(APPEND env "LD_LIBRARY_PATH=${QVN_MEM_LIBS}")
  endif()
  add_test(NAME runtime.mem_libraries.${name} COMMAND mem_probe ${scenario})
  set_tests_properties(runtime.mem_libraries.${name} PROPERTIES
    ENVIRONMENT "${env}" LABELS runtime TIMEOUT 60)
endforeach()
set_tests_properties(runtime.mem_libraries.hbvault_too_old PROPERTIES
  PASS_REGULAR_EXPRESSION "Minimal supported version of the hbvault library is 1\\.1\\.0\nscenario held")
