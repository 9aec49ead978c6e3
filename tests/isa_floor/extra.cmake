# ISA floor: every CPU target runs on the oldest processor that has its
# instructions. qemu-user emulates those processors (and raises SIGILL for
# any instruction the model lacks); vendor=GenuineOrvex makes the library's
# own detection trust the model, so detection is exercised end to end.
#
# floor_suite is linked statically (the dynamic loader refuses a vendor it
# does not know), with every object of the library, like the shared library.
# Tests (label isa-floor), each one process under the emulator:
#   isa_floor.model.<model>: detection picks the model's target without any
#     override, and the suite's digests equal those of the same program run
#     natively with QVN_DEBUG_CPU_TYPE at that level;
#   isa_floor.cbwr.<branch>.<model>: the suite under QVN_CBWR=<branch> on each
#     model that supports the branch (and natively for COMPATIBLE, which any
#     vendor honours); isa_floor.cbwr.<branch> then requires equal digests.
#   isa_floor.object_scan: no object of the library holds an instruction of
#     a higher set than its target's (this also reaches members that no
#     export dispatches to yet);
#   isa_floor.vendor.*: the models with their own vendor string, as every
#     processor but an Orvex one: Haswell runs the def code whatever it has;
#     on Nehalem, QVN_DEBUG_CPU_TYPE=5 (avx2) or QVN_VML_CPU_COLUMN=7 (the
#     AVX2 column of vsMul) end in an illegal instruction: neither setting is
#     checked against the processor.
# AVX-512 is beyond QEMU: the avx512 and avx512_tkr targets are tested
# natively by the module suites.
set(QVN_FLOOR_DIR ${CMAKE_CURRENT_LIST_DIR})

if(QVN_SANITIZE)
  # The sanitizer runtimes cannot be linked statically.
  message(STATUS "isa-floor tests left out of the sanitizer build")
else()
  find_program(QVN_QEMU_X86_64 qemu-x86_64)
  find_program(QVN_ADDR2LINE addr2line)

  add_executable(isa_floor_suite ${QVN_FLOOR_DIR}/floor_suite.cpp)
  target_link_libraries(isa_floor_suite PRIVATE -Wl,--whole-archive qvn_internal -Wl,--no-whole-archive)
  # The library's platform layer uses dlopen for optional libraries; in a
  # static program it still links and simply finds none of them.
  target_link_options(isa_floor_suite PRIVATE -static)
  set_target_properties(isa_floor_suite PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/isa_floor)

  set(QVN_FLOOR_WORK ${CMAKE_BINARY_DIR}/tests/isa_floor)
  set(QVN_FLOOR_ARGS -DPROG=$<TARGET_FILE:isa_floor_suite> -DQEMU=${QVN_QEMU_X86_64}
      -DADDR2LINE=${QVN_ADDR2LINE} -DWORK=${QVN_FLOOR_WORK})

  function(qvn_floor_test name)
    add_test(NAME isa_floor.${name} COMMAND ${CMAKE_COMMAND} ${QVN_FLOOR_ARGS} ${ARGN}
             -P ${QVN_FLOOR_DIR}/run_floor.cmake)
    set_tests_properties(isa_floor.${name} PROPERTIES LABELS isa-floor TIMEOUT 300
                         SKIP_REGULAR_EXPRESSION "NOT RUN:")
  endfunction()

  add_test(NAME isa_floor.object_scan
           COMMAND ${CMAKE_COMMAND} -E env OBJDUMP=${CMAKE_OBJDUMP}
                   ${QVN_FLOOR_DIR}/scan_objects.sh ${QVN_OBJECTS})
  set_tests_properties(isa_floor.object_scan PROPERTIES LABELS isa-floor TIMEOUT 120)

  # model | instruction-set level | CPU-type code | reproducibility branches it
  # supports [| routines run but not compared with the native run: their
  # target picks its kernels by a feature beyond the CPU type (the mc
  # complex GEMMs take their SSE4.1 kernel-object row where the processor
  # has SSE4.1, which the native processor has and Conroe lacks)]
  set(QVN_FLOOR_MODELS
    "qemu64|0|0|COMPATIBLE SSE2"
    "Conroe|2|2|COMPATIBLE SSE2 SSSE3|cblas_cgemm cblas_zgemm"
    "Nehalem|3|3|COMPATIBLE SSE2 SSSE3 SSE4_1 SSE4_2"
    "SandyBridge|4|4|COMPATIBLE SSE2 SSSE3 SSE4_1 SSE4_2 AVX"
    "Haswell|5|5|COMPATIBLE SSE2 SSSE3 SSE4_1 SSE4_2 AVX AVX2")
  # branch | the CPU-type code it stands for
  set(QVN_FLOOR_BRANCHES "COMPATIBLE|0" "SSE2|0" "SSSE3|2" "SSE4_1|2" "SSE4_2|3" "AVX|4" "AVX2|5")

  foreach(row IN LISTS QVN_FLOOR_MODELS)
    string(REPLACE "|" ";" f "${row}")
    list(GET f 0 model)
    list(GET f 1 level)
    list(GET f 2 code)
    set(feature_bound "")
    list(LENGTH f nf)
    if(nf GREATER 4)
      list(GET f 4 feature_bound)
      string(REPLACE " " "," feature_bound "${feature_bound}")
    endif()
    qvn_floor_test(model.${model} -DMODE=model -DMODEL=${model} -DLEVEL=${level} -DCODE=${code}
                   -DFEATURE_BOUND=${feature_bound})
  endforeach()

  # name | model | settings | expected outcome | branch in force
  set(QVN_FLOOR_VENDOR_RUNS
    "Haswell.detected|Haswell||def|OFF"
    "Haswell.cbwr_avx2|Haswell|QVN_CBWR=AVX2|def|AUTO"
    "Haswell.cbwr_compatible|Haswell|QVN_CBWR=COMPATIBLE|def|COMPATIBLE"
    "Nehalem.cpu_type_5|Nehalem|QVN_DEBUG_CPU_TYPE=5|sigill|"
    "Nehalem.vml_column_7|Nehalem|QVN_VML_CPU_COLUMN=7|sigill|")
  foreach(row IN LISTS QVN_FLOOR_VENDOR_RUNS)
    string(REPLACE "|" ";" f "${row}")
    list(GET f 0 name)
    list(GET f 1 model)
    list(GET f 2 settings)
    list(GET f 3 expect)
    list(GET f 4 cbwr)
    qvn_floor_test(vendor.${name} -DMODE=vendor -DMODEL=${model} -DSET=${settings} -DEXPECT=${expect}
                   -DCBWR=${cbwr})
  endforeach()

  foreach(brow IN LISTS QVN_FLOOR_BRANCHES)
    string(REPLACE "|" ";" bf "${brow}")
    list(GET bf 0 branch)
    list(GET bf 1 code)
    set(runs)
    if(branch STREQUAL "COMPATIBLE")
      # Every vendor keeps COMPATIBLE, so this processor joins the comparison.
      set(runs native)
    endif()
    foreach(row IN LISTS QVN_FLOOR_MODELS)
      string(REPLACE "|" ";" f "${row}")
      list(GET f 0 model)
      list(GET f 3 branches)
      string(REPLACE " " ";" branches "${branches}")
      if(branch IN_LIST branches)
        list(APPEND runs ${model})
      endif()
    endforeach()
    foreach(run IN LISTS runs)
      qvn_floor_test(cbwr.${branch}.${run} -DMODE=branch -DBRANCH=${branch} -DMODEL=${run} -DCODE=${code})
      set_tests_properties(isa_floor.cbwr.${branch}.${run} PROPERTIES FIXTURES_SETUP floor_${branch})
    endforeach()
    string(REPLACE ";" "," run_list "${runs}")
    qvn_floor_test(cbwr.${branch} -DMODE=compare -DBRANCH=${branch} -DMODELS=${run_list})
    set_tests_properties(isa_floor.cbwr.${branch} PROPERTIES FIXTURES_REQUIRED floor_${branch})
  endforeach()
endif()
