# Writes a sound variant's launcher script from its template:
#   cmake -D TEMPLATE=<file.in> -D PROGRAM=<real program> -D OUTPUT=<script>
#         -P write_launcher.cmake
# In the template @PROGRAM@ stands for the real program's absolute path and @LOADER@
# for the dynamic loader it names. The script is executable by every user: the trust
# cases run it as another one.
cmake_minimum_required(VERSION 3.25)
foreach(variable TEMPLATE PROGRAM OUTPUT)
  if(NOT ${variable})
    message(FATAL_ERROR "write_launcher.cmake: ${variable} is not set")
  endif()
endforeach()

# The loader's path is the first text of an ELF program that has one (.interp).
file(STRINGS "${PROGRAM}" LOADER LIMIT_COUNT 1 LIMIT_INPUT 4096
     REGEX "^/[^ ]*/ld[-.][^ /]*\\.so[.0-9]*$")
file(READ "${TEMPLATE}" template)
if(NOT LOADER AND template MATCHES "@LOADER@")
  message(FATAL_ERROR "${PROGRAM} names no dynamic loader, which ${TEMPLATE} runs it through")
endif()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                   WORLD_READ WORLD_EXECUTE)
