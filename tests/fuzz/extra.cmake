# The fuzzing harness (fuzz preset only): clang's libFuzzer over the library's
# exports, the library built with the fuzzer's coverage hooks and the
# sanitizers. Each export gets a short fixed-seed run as a CTest test (label
# fuzz) over its corpus in tests/fuzz/corpus/<export>; scripts/fuzz runs
# longer ones by hand.
option(QVN_FUZZ "Build the libFuzzer harness of the exports (clang only)" OFF)
if(QVN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QVN_FUZZ needs clang (libFuzzer)")
  endif()
  # The per-target kernels are not instrumented: with the sanitizers and
  # coverage hooks clang takes minutes over each unrolled kernel file, and
  # the guard pages around every operand catch their out-of-bounds touches
  # anyway. The target-independent code (entries, runtime, drivers), where
  # the arguments are taken apart, is built here with every instrument.
  # QVN_FUZZ_KERNELS_FROM names a release build whose kernel objects the
  # harness links as they are (the fuzz preset takes build/release, which
  # CI and scripts/fuzz build first): the fuzz build then compiles only the
  # target-independent files. Empty: the kernels are compiled here, plain.
  set(QVN_FUZZ_KERNELS_FROM "" CACHE PATH "Release build folder whose per-target kernel objects the fuzzing harness links")
  if(QVN_FUZZ_KERNELS_FROM)
    qvn_split_kernel_sources("${QVN_LIB_SOURCES}" ${QVN_FUZZ_KERNELS_FROM} qvn_fuzz_base qvn_fuzz_kernels)
  else()
    set(qvn_fuzz_base ${QVN_LIB_SOURCES})
    set(qvn_fuzz_kernels)
    foreach(src IN LISTS QVN_LIB_SOURCES)
      qvn_source_cpu_target("${src}" t)
      if(t)
        set_property(SOURCE ${src} APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize=all ${QVN_FLAGS_${t}})
        set_property(SOURCE ${src} APPEND PROPERTY COMPILE_DEFINITIONS QVN_CPU_TARGET=${t} QVN_CPU_TARGET_${t}=1)
        # Its target's options are its own: it is compiled alone.
        list(APPEND QVN_UNITY_ALONE ${src})
      endif()
    endforeach()
  endif()
  # The target-independent files in batches per folder, as in the release
  # build (batch files of this library's own).
  qvn_unity_units(qvn_fuzz_objects "${qvn_fuzz_base}" ${CMAKE_BINARY_DIR} TRUE qvn_fuzz_units)
  add_library(qvn_fuzz_objects OBJECT ${qvn_fuzz_units})
  target_include_directories(qvn_fuzz_objects PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/include)
  target_compile_definitions(qvn_fuzz_objects PRIVATE QVN_BUILDING_LIBRARY=1)
  # clang flags a few things gcc (the warning gate of every other build)
  # does not; the library is kept clean for gcc.
  target_compile_options(qvn_fuzz_objects PRIVATE ${QVN_ASAN_OPTIONS} ${QVN_UBSAN_OPTIONS} -Wno-unused-const-variable)
  target_link_libraries(qvn_fuzz_objects PUBLIC ${CMAKE_DL_LIBS} Threads::Threads)

  add_executable(qvn_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz_exports.cpp ${qvn_fuzz_kernels})
  target_include_directories(qvn_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  # Every object, not an archive: an export the harness only refers to
  # weakly (not in every build yet) must still be linked in when it exists.
  target_link_libraries(qvn_fuzz PRIVATE qvn_fuzz_objects)
  target_compile_options(qvn_fuzz PRIVATE ${QVN_ASAN_OPTIONS} -fsanitize=fuzzer)
  target_link_options(qvn_fuzz PRIVATE -fsanitize=fuzzer)

  # Executions per export in the short run: a fixed seed and count, so a
  # run is repeatable; about a second and a half each on one core.
  set(QVN_FUZZ_SHORT_RUNS 1500 CACHE STRING "libFuzzer executions per export in the CTest run")
  # The harness's rows (QVN_FUZZ_EXPORT=list prints them).
  set(QVN_FUZZ_EXPORTS cblas_scopy cblas_ccopy cblas_sdot cblas_cdotc_sub cblas_cdotu_sub cblas_sscal
      cblas_dscal cblas_cscal cblas_sgemm cblas_dgemm cblas_cgemm cblas_zgemm sgetrf_ dgetrf_ cgetrf_
      sgetri_ dgetri_ cgetri_ sgesv_ cgesv_ sposv_ cposv_ vsMul sgesvd_ dgesvd_ ssyev_ cgeev_)
  foreach(e IN LISTS QVN_FUZZ_EXPORTS)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz_corpus/${e})
    file(MAKE_DIRECTORY ${work} ${CMAKE_CURRENT_BINARY_DIR}/fuzz_artifacts)
    # New inputs go to the build folder's corpus (first); the kept one is
    # only read.
    add_test(NAME fuzz.${e}
             COMMAND ${CMAKE_COMMAND} -E env QVN_FUZZ_EXPORT=${e}
                     $<TARGET_FILE:qvn_fuzz> -seed=1 -runs=${QVN_FUZZ_SHORT_RUNS} -max_len=64 -timeout=20
                     -print_final_stats=1 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/fuzz_artifacts/${e}-
                     ${work} ${CMAKE_CURRENT_LIST_DIR}/corpus/${e})
    set_tests_properties(fuzz.${e} PROPERTIES LABELS fuzz TIMEOUT 300 SKIP_RETURN_CODE 99)
  endforeach()
endif()
