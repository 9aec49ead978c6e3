# CPU-target compilation.
#
# A source file belongs to a CPU target when it lies in a folder named after
# the target (src/blas3/d/avx2/...) or when its file name ends in _<target>
# (copy_avx512.cpp). It is then compiled with that target's flags and no
# others; every other file is compiled for baseline x86-64.
set(QVN_CPU_TARGETS def cbwr mc mc3 avx avx2 avx512 avx512_tkr)
set(QVN_FLAGS_def        -msse2)
set(QVN_FLAGS_cbwr       -msse2)
set(QVN_FLAGS_mc         -mssse3)
set(QVN_FLAGS_mc3        -msse4.2 -mpopcnt)
set(QVN_FLAGS_avx        -mavx)
set(QVN_FLAGS_avx2       -mavx2 -mfma -mbmi -mbmi2)
set(QVN_FLAGS_avx512     -mavx512f -mavx512dq -mavx512bw -mavx512vl -mavx2 -mfma -mbmi -mbmi2 -Wno-maybe-uninitialized)
set(QVN_FLAGS_avx512_tkr -mavx512f -mavx512cd -mavx2 -mfma -mbmi -mbmi2 -Wno-maybe-uninitialized)

# Processor-specific paths of the def and cbwr targets. The def and
# reproducible DGEMM hand some calls to drivers that run only on the AMD
# processors they were written for, and those need instructions beyond the
# SSE2 of their target. A file whose name ends in _<path> is compiled with
# that path's flags and gets its own namespace qvn::<path> (the sources'
# QVN_CPU_TARGET), so nothing it instantiates can be picked by the linker for
# an SSE2 caller. The public _def/_cbwr names stay in def/cbwr files that
# only forward to these.
#   fma4:   AVX and fused multiply-add (processors with FMA4 round it once,
#           as FMA3 does), prefetch for writing
#   fam10h: SSE3 (load-and-duplicate), prefetch for writing
set(QVN_FLAGS_fma4   -msse2 -mavx -mfma -mprfchw)
set(QVN_FLAGS_fam10h -msse2 -msse3 -mprfchw)
set(QVN_PATH_TARGETS fma4 fam10h)

# Returns in OUT the CPU target of a source path, or "" for baseline code.
function(qvn_source_cpu_target path out)
  set(result "")
  get_filename_component(dir "${path}" DIRECTORY)
  get_filename_component(dirname "${dir}" NAME)
  get_filename_component(stem "${path}" NAME_WE)
  # Longest suffix first so that _avx512_tkr is not read as _tkr or _avx512.
  foreach(t avx512_tkr avx512 avx2 mc3 cbwr avx mc def fam10h fma4)
    if(dirname STREQUAL t)
      set(result ${t})
      break()
    endif()
    if(stem MATCHES "_${t}$")
      set(result ${t})
      break()
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Settings every object library of the library shares; TARGET is its CPU
# target ("" for the target-independent code). A target's files get its
# flags and QVN_CPU_TARGET (which selects the per-target namespace of their
# code). Each library precompiles the system headers that nearly every file
# includes (the intrinsics header alone was a third of a small kernel
# file's compile time): one header per set of flags.
function(qvn_object_library_settings lib target)
  target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/include)
  target_compile_definitions(${lib} PRIVATE QVN_BUILDING_LIBRARY=1)
  target_compile_options(${lib} PRIVATE ${QVN_LIBRARY_OPT} ${QVN_ASAN_OPTIONS} ${QVN_UBSAN_OPTIONS})
  if(target)
    target_compile_options(${lib} PRIVATE ${QVN_FLAGS_${target}})
    target_compile_definitions(${lib} PRIVATE QVN_CPU_TARGET=${target} QVN_CPU_TARGET_${target}=1)
  endif()
  target_precompile_headers(${lib} PRIVATE <immintrin.h> <cstddef> <cstdint> <cstring> <cmath>
                            <climits> <cfloat> <type_traits> <atomic>)
  if(NOT WIN32)
    target_link_libraries(${lib} PUBLIC ${CMAKE_DL_LIBS} Threads::Threads)
  endif()
endfunction()

# Batches: the files of one folder of one object library are compiled
# together, up to QVN_UNITY_BATCH in one translation unit that includes them.
# Most of a small kernel file's compile goes to what every file of its folder
# instantiates again (the SIMD layer, the shared templates, the precompiled
# header's load); a batch compiles it once, which cuts the library's build
# by well over half. The batch files name their members relative to
# themselves, so the compiler cache's entries do not depend on where the
# checkout lies; a file in QVN_UNITY_ALONE (its own compile options) stays
# alone. QVN_UNITY=OFF compiles every file alone (per-file costs in
# scripts/build-cost).
#
# What a batch asks of its members: names a file keeps to itself (anonymous
# namespace, static, its own types and aliases) are unique within its folder,
# or lie in a namespace of the file's own; a macro, using-directive or
# setting a file makes for itself ends with the file. Every folder also
# compiles as a single batch (QVN_UNITY_BATCH above any folder's count), so
# no regrouping of the batches after a file is added brings two clashing
# files together.
option(QVN_UNITY "Compile the library's files in batches per folder" ON)
set(QVN_UNITY_BATCH 8 CACHE STRING "Largest number of library files compiled in one batch")
# Files every build compiles alone, one reason each:
#   posix_attach.cpp: its ELF constructor and destructor (the attach and
#     unload steps) must come only with the programs that refer to it; in a
#     batch, every static test program that needs any platform call would
#     start with the attach step (the thread-detach hooks then give back
#     thread numbers that the memory-cache tests count on).
set(QVN_UNITY_KEEP_ALONE ${CMAKE_SOURCE_DIR}/src/runtime/platform/posix_attach.cpp)

# Returns in OUT what LIB compiles for SOURCES: batch files and lone files.
# With WRITE false the batch files are only named (for another build
# folder's objects, see qvn_split_kernel_sources), BINARY being that folder.
function(qvn_unity_units lib sources binary write out)
  if(NOT QVN_UNITY)
    set(${out} ${sources} PARENT_SCOPE)
    return()
  endif()
  set(units)
  set(dirs)
  foreach(src IN LISTS sources)
    if(src IN_LIST QVN_UNITY_ALONE OR src IN_LIST QVN_UNITY_KEEP_ALONE)
      list(APPEND units ${src})
      continue()
    endif()
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    get_filename_component(dir ${rel} DIRECTORY)
    string(MAKE_C_IDENTIFIER "${dir}" key)
    if(NOT key IN_LIST dirs)
      list(APPEND dirs ${key})
      set(files_${key})
    endif()
    list(APPEND files_${key} ${src})
  endforeach()
  set(folder ${binary}/unity/${lib})
  foreach(key IN LISTS dirs)
    list(SORT files_${key})
    list(LENGTH files_${key} count)
    if(count EQUAL 1)
      list(APPEND units ${files_${key}})
      continue()
    endif()
    # Near-equal batches: ceil(count / ceil(count / QVN_UNITY_BATCH)) files each.
    math(EXPR size "(${count} + ${QVN_UNITY_BATCH} - 1) / ${QVN_UNITY_BATCH}")
    math(EXPR size "(${count} + ${size} - 1) / ${size}")
    list(GET files_${key} -1 last)
    set(index 0)
    set(batch)
    set(content)
    foreach(src IN LISTS files_${key})
      file(RELATIVE_PATH from_batch ${folder} ${src})
      string(APPEND content "#include \"${from_batch}\"\n")
      list(APPEND batch ${src})
      list(LENGTH batch n)
      if(n EQUAL size OR src STREQUAL last)
        set(unit ${folder}/${key}_${index}.cpp)
        if(write)
          file(CONFIGURE OUTPUT ${unit} CONTENT "// Generated: a batch of one folder's files.\n${content}")
        endif()
        list(APPEND units ${unit})
        math(EXPR index "${index} + 1")
        set(batch)
        set(content)
      endif()
    endforeach()
  endforeach()
  set(${out} ${units} PARENT_SCOPE)
endfunction()

# Makes an object library qvn_objects_<t> of the per-target files of each
# CPU target t among SOURCES; returns the target-independent files in
# BASE_OUT and, in OBJECTS_OUT, the objects of every library (the
# target-independent one, qvn_objects, included). qvn_kernels builds them
# all.
function(qvn_add_object_libraries sources base_out objects_out)
  set(base)
  set(objects $<TARGET_OBJECTS:qvn_objects>)
  foreach(src IN LISTS sources)
    qvn_source_cpu_target("${src}" t)
    if(t)
      list(APPEND files_${t} ${src})
    else()
      list(APPEND base ${src})
    endif()
  endforeach()
  add_custom_target(qvn_kernels)
  foreach(t IN LISTS QVN_CPU_TARGETS QVN_PATH_TARGETS)
    if(files_${t})
      qvn_unity_units(qvn_objects_${t} "${files_${t}}" ${CMAKE_BINARY_DIR} TRUE units)
      add_library(qvn_objects_${t} OBJECT ${units})
      qvn_object_library_settings(qvn_objects_${t} ${t})
      list(APPEND objects $<TARGET_OBJECTS:qvn_objects_${t}>)
      add_dependencies(qvn_kernels qvn_objects_${t})
    endif()
  endforeach()
  set(${base_out} ${base} PARENT_SCOPE)
  set(${objects_out} ${objects} PARENT_SCOPE)
endfunction()

# The platform layer has one implementation per operating system: keep only
# the one of the system we build for.
function(qvn_exclude_platform_sources var)
  set(list ${${var}})
  if(WIN32)
    list(FILTER list EXCLUDE REGEX "/platform/posix_[^/]*\\.cpp$")
  else()
    list(FILTER list EXCLUDE REGEX "/platform/win32_[^/]*\\.cpp$")
  endif()
  set(${var} ${list} PARENT_SCOPE)
endfunction()

# Splits the library's SOURCES into the target-independent files (BASE_OUT)
# and, for the per-target files, the objects that the release build folder
# FROM compiled of them (KERNELS_OUT, marked as prebuilt objects). The
# instrumented presets compile only the former and link the latter as they
# are: the kernels work on the caller's arrays alone, their guard-page tests
# cover their bounds in every build, and instrumenting them costs five to
# ten times their plain compile.
function(qvn_split_kernel_sources sources from base_out kernels_out)
  set(base)
  set(kernels)
  foreach(src IN LISTS sources)
    qvn_source_cpu_target("${src}" t)
    if(t)
      list(APPEND files_${t} ${src})
    else()
      list(APPEND base ${src})
    endif()
  endforeach()
  # The release build compiled them as batches, with its own QVN_UNITY and
  # QVN_UNITY_BATCH (read from its cache when it has been configured) and no
  # file kept alone but the committed ones.
  set(QVN_UNITY_ALONE)
  if(EXISTS ${from}/CMakeCache.txt)
    load_cache(${from} READ_WITH_PREFIX from_ QVN_UNITY QVN_UNITY_BATCH)
    if(DEFINED from_QVN_UNITY AND NOT from_QVN_UNITY STREQUAL "")
      set(QVN_UNITY ${from_QVN_UNITY})
    endif()
    if(from_QVN_UNITY_BATCH)
      set(QVN_UNITY_BATCH ${from_QVN_UNITY_BATCH})
    endif()
  endif()
  foreach(t IN LISTS QVN_CPU_TARGETS QVN_PATH_TARGETS)
    if(files_${t})
      qvn_unity_units(qvn_objects_${t} "${files_${t}}" ${from} FALSE units)
      foreach(unit IN LISTS units)
        file(RELATIVE_PATH rel ${from} ${unit})
        if(rel MATCHES "^\\.\\./")
          file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${unit})
        endif()
        list(APPEND kernels ${from}/CMakeFiles/qvn_objects_${t}.dir/${rel}.o)
      endforeach()
    endif()
  endforeach()
  set_source_files_properties(${kernels} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  set(${base_out} ${base} PARENT_SCOPE)
  set(${kernels_out} ${kernels} PARENT_SCOPE)
endfunction()
