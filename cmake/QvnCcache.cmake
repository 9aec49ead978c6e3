# Compiler cache.
#
# CI builds a fresh clone in another folder right after the work was
# submitted from this machine, so cache entries must not depend on where the
# checkout lies: paths below the source tree are rewritten relative to the
# build folder (base_dir), the working directory is left out of the hash, and
# debug information and __FILE__ name the source tree as ".". QVN_CCACHE=OFF
# builds without it.
option(QVN_CCACHE "Use ccache when it is installed" ON)
if(QVN_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(QVN_CCACHE_PROGRAM ccache)
  if(QVN_CCACHE_PROGRAM)
    set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${QVN_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
    add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)
  endif()
endif()
