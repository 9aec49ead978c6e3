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

# Gives every listed source file its target's flags and a QVN_CPU_TARGET_<t>
# definition, which selects the per-target namespace of its code.
function(qvn_assign_target_flags sources)
  foreach(src IN LISTS sources)
    qvn_source_cpu_target("${src}" t)
    if(t)
      set_property(SOURCE "${src}" APPEND PROPERTY COMPILE_OPTIONS ${QVN_FLAGS_${t}})
      set_property(SOURCE "${src}" APPEND PROPERTY COMPILE_DEFINITIONS QVN_CPU_TARGET=${t} QVN_CPU_TARGET_${t}=1)
    endif()
  endforeach()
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
