# For scripts run with cmake -P that take object files as trailing arguments:
# sets OUT to those arguments that name object files.
function(qvn_object_args out)
  set(objects "")
  foreach(i RANGE ${CMAKE_ARGC})
    if(DEFINED CMAKE_ARGV${i} AND CMAKE_ARGV${i} MATCHES "\\.(obj|o)$")
      list(APPEND objects "${CMAKE_ARGV${i}}")
    endif()
  endforeach()
  set(${out} "${objects}" PARENT_SCOPE)
endfunction()
