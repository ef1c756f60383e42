# Applies one fault patch to fresh copies of the files it names:
#   cmake -D PATCH=<file.patch> -D SOURCE_DIR=<repository> -D OUTPUT_DIR=<dir>
#         -D PATCH_PROGRAM=<patch> -P apply_patch.cmake
# The patched copies land in OUTPUT_DIR under the paths the patch gives (relative to
# the repository, "a/" and "b/" prefixes stripped); the sources are never touched.
# A patch must apply exactly, without fuzz; one that no longer does stops the build
# with a message that names it.
foreach(variable PATCH SOURCE_DIR OUTPUT_DIR PATCH_PROGRAM)
  if(NOT ${variable})
    message(FATAL_ERROR "apply_patch.cmake: ${variable} is not set")
  endif()
endforeach()

get_filename_component(patch_name "${PATCH}" NAME)
file(STRINGS "${PATCH}" targets REGEX "^\\+\\+\\+ ")
if(NOT targets)
  message(FATAL_ERROR "fault patch ${patch_name} names no file (${PATCH})")
endif()

# Patched in a scratch tree first, so that a failed run leaves no half-patched copy.
set(scratch "${OUTPUT_DIR}.scratch")
file(REMOVE_RECURSE "${scratch}")
set(paths "")
foreach(line IN LISTS targets)
  string(REGEX REPLACE "^\\+\\+\\+ b/([^\t]+).*$" "\\1" path "${line}")
  get_filename_component(directory "${path}" DIRECTORY)
  file(COPY "${SOURCE_DIR}/${path}" DESTINATION "${scratch}/${directory}")
  list(APPEND paths "${path}")
endforeach()

execute_process(
  COMMAND "${PATCH_PROGRAM}" --batch --forward --fuzz=0 --no-backup-if-mismatch
          --reject-file=- -p1 -d "${scratch}" -i "${PATCH}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE report
  ERROR_VARIABLE report)
if(NOT result EQUAL 0)
  file(REMOVE_RECURSE "${scratch}")
  message(FATAL_ERROR
    "fault patch ${patch_name} no longer applies to ${paths}.\n"
    "Rewrite ${PATCH} against the current sources.\n${report}")
endif()

foreach(path IN LISTS paths)
  get_filename_component(directory "${path}" DIRECTORY)
  file(MAKE_DIRECTORY "${OUTPUT_DIR}/${directory}")
  file(RENAME "${scratch}/${path}" "${OUTPUT_DIR}/${path}")
endforeach()
file(REMOVE_RECURSE "${scratch}")
