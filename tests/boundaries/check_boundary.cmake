cmake_minimum_required(VERSION 3.25)
# cmake -DCOMPILER=... -DINCLUDES=<dir;dir> -DPUBLIC_HEADER=... -DPRIVATE_HEADER=...
#       -DPROBE=probe.cpp -P check_boundary.cmake
# Compiles the probe with a consumer's include path twice: with a public header of the
# module it must compile (so that the include path itself is sound), with a private one
# it must not.
set(flags -std=c++20 -fsyntax-only)
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags "-I${dir}")
endforeach()

function(probe header out)
  execute_process(COMMAND ${COMPILER} ${flags} "-DPROBE_HEADER=\"${header}\"" ${PROBE}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  set(${out} ${status} PARENT_SCOPE)
  set(${out}_errors "${errors}" PARENT_SCOPE)
endfunction()

probe("${PUBLIC_HEADER}" public_status)
if(NOT public_status EQUAL 0)
  message(FATAL_ERROR "the public header ${PUBLIC_HEADER} does not compile with this "
    "include path:\n${public_status_errors}")
endif()
probe("${PRIVATE_HEADER}" private_status)
if(private_status EQUAL 0)
  message(FATAL_ERROR "the private header ${PRIVATE_HEADER} compiles with this include path")
endif()
