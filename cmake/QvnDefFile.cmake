# Writes the module-definition file of the Windows DLL: the public entries of
# cmake/exports.map (the same list that the Linux version script exports)
# that the library's objects define, so the DLL exports exactly the entries
# built so far and picks up each new one without an edit here.
#
# cmake -DNM=<nm> -DMAP=<exports.map> -DOUT=<file.def> -DLIBRARY=<dll name>
#       -P QvnDefFile.cmake <object files...>
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/QvnObjectArgs.cmake)
qvn_object_args(objects)
if(NOT objects)
  message(FATAL_ERROR "QvnDefFile: no object files given")
endif()

file(STRINGS "${MAP}" map_lines)
set(public "")
foreach(line IN LISTS map_lines)
  if(line MATCHES "^[ \t]*([A-Za-z_][A-Za-z0-9_]*);[ \t]*$")
    list(APPEND public "${CMAKE_MATCH_1}")
  endif()
endforeach()

execute_process(COMMAND "${NM}" --defined-only -g ${objects}
                OUTPUT_VARIABLE nm_out RESULT_VARIABLE nm_rc)
if(NOT nm_rc EQUAL 0)
  message(FATAL_ERROR "QvnDefFile: ${NM} failed")
endif()
string(REGEX MATCHALL "[0-9a-fA-F]+ T [A-Za-z_][A-Za-z0-9_]*" defined "${nm_out}")
list(TRANSFORM defined REPLACE "^[0-9a-fA-F]+ T " "")

set(text "; Generated at link time from cmake/exports.map: the public entries this build defines.\n")
string(APPEND text "LIBRARY ${LIBRARY}\nEXPORTS\n")
foreach(name IN LISTS public)
  if(name IN_LIST defined)
    string(APPEND text "  ${name}\n")
  endif()
endforeach()
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
