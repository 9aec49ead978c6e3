# The thread test under ThreadSanitizer at a fraction of the whole library's
# instrumented build (tsan preset): only the target-independent code, where
# every piece of shared state lives (CPU detection, dispatch slots, the
# memory manager, messages, verbose mode), is compiled with the sanitizer;
# the per-target kernels, which work on the caller's arrays alone, are the
# release build's objects (QVN_TSAN_KERNELS_FROM names that build folder).
# Its cases run as tsan.Threads.*.
set(QVN_TSAN_KERNELS_FROM "" CACHE PATH "Release build folder whose per-target kernel objects the lean ThreadSanitizer thread test links")
if(QVN_TSAN_KERNELS_FROM)
  qvn_split_kernel_sources("${QVN_LIB_SOURCES}" ${QVN_TSAN_KERNELS_FROM} qvn_tsan_base qvn_tsan_kernels)
  # In batches per folder, as in the release build (batch files of this
  # library's own).
  qvn_unity_units(qvn_tsan_objects "${qvn_tsan_base}" ${CMAKE_BINARY_DIR} TRUE qvn_tsan_units)
  add_library(qvn_tsan_objects OBJECT ${qvn_tsan_units})
  target_include_directories(qvn_tsan_objects PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/include)
  target_compile_definitions(qvn_tsan_objects PRIVATE QVN_BUILDING_LIBRARY=1)
  target_link_libraries(qvn_tsan_objects PUBLIC ${CMAKE_DL_LIBS} Threads::Threads)

  add_executable(test_robust_threads_lean ${CMAKE_CURRENT_LIST_DIR}/test_threads.cpp
                 ${CMAKE_SOURCE_DIR}/tests/support/child.cpp ${qvn_tsan_kernels})
  target_include_directories(test_robust_threads_lean PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(test_robust_threads_lean PRIVATE qvn_tsan_objects GTest::gtest GTest::gtest_main)
  target_compile_options(test_robust_threads_lean PRIVATE ${QVN_TEST_OPT})
  # One at a time: each case races 16 threads whose waits spin, and under
  # the sanitizer two of them side by side on a two-core machine take ten
  # times as long as one after the other.
  gtest_discover_tests(test_robust_threads_lean TEST_PREFIX tsan. DISCOVERY_MODE PRE_TEST
                       DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "robust" TIMEOUT 600 RUN_SERIAL TRUE)
endif()
