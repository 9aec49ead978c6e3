# The offload layer against a simulated coprocessor offload library. The
# simulator is built under the offload library's real name into a folder of
# its own, which the tests put on the loader's search path; a second build
# lacks one entry. ao_probe runs one scenario per process.
set(QVN_OFFLOAD_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})
set(QVN_OFFLOAD_SIM_DIR ${CMAKE_CURRENT_BINARY_DIR}/offload_sim)

add_library(qvn_offload_sim SHARED ${QVN_OFFLOAD_TEST_DIR}/sim/tqx_sim.cpp)
target_include_directories(qvn_offload_sim PRIVATE ${CMAKE_SOURCE_DIR}/src)
set_target_properties(qvn_offload_sim PROPERTIES OUTPUT_NAME tqx_host
  LIBRARY_OUTPUT_DIRECTORY ${QVN_OFFLOAD_SIM_DIR}/full)
add_library(qvn_offload_sim_partial SHARED ${QVN_OFFLOAD_TEST_DIR}/sim/tqx_sim.cpp)
target_include_directories(qvn_offload_sim_partial PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(qvn_offload_sim_partial PRIVATE SIM_WITHOUT_BUFFER_COPY)
set_target_properties(qvn_offload_sim_partial PROPERTIES OUTPUT_NAME tqx_host
  LIBRARY_OUTPUT_DIRECTORY ${QVN_OFFLOAD_SIM_DIR}/partial)

add_library(qvn_offload_tvmb SHARED ${QVN_OFFLOAD_TEST_DIR}/sim/tvmb_sim.cpp)
set_target_properties(qvn_offload_tvmb PROPERTIES OUTPUT_NAME tqoff SUFFIX ".so.5" NO_SONAME ON
  LIBRARY_OUTPUT_DIRECTORY ${QVN_OFFLOAD_SIM_DIR}/full)

add_executable(ao_probe ${QVN_OFFLOAD_TEST_DIR}/ao_probe.cpp)
target_link_libraries(ao_probe PRIVATE qvn_internal ${CMAKE_DL_LIBS})
qvn_test_program_of(offload/test_ao.cpp ao_program)
if(TARGET "${ao_program}")
  add_dependencies(${ao_program} ao_probe qvn_offload_sim qvn_offload_sim_partial qvn_offload_tvmb)
endif()
