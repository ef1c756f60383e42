# Writes a C++ source that defines where the name of every INTEGRATION_CASE of the
# given sources stands (rook_record_case_positions runs it at build time):
#   cmake -D SOURCE_DIR=<repo> -D SOURCES=<a.cpp;b.cpp> -D OUTPUT=<file> -P case_positions.cmake
# Compilers disagree on the position of a macro invocation that spans lines, so the
# registry takes its positions from here: the repository-relative file, the 1-based
# line and the 1-based byte column of the name. A case is recognised only where
# INTEGRATION_CASE( starts a line, as a namespace-scope definition does; a case this
# misses has no position defined and its executable does not link.

cmake_minimum_required(VERSION 3.25)

foreach(required IN ITEMS SOURCE_DIR SOURCES OUTPUT)
  if(NOT ${required})
    message(FATAL_ERROR "case_positions.cmake needs ${required}")
  endif()
endforeach()

# The 1-based line and column of byte `offset` of `text`.
function(position_in text offset line_var column_var)
  string(SUBSTRING "${text}" 0 ${offset} before)
  string(REGEX REPLACE "[^\n]" "" newlines "${before}")
  string(LENGTH "${newlines}" newline_count)
  math(EXPR line "${newline_count} + 1")
  string(FIND "${before}" "\n" line_start REVERSE)
  math(EXPR column "${offset} - ${line_start}")
  set(${line_var} ${line} PARENT_SCOPE)
  set(${column_var} ${column} PARENT_SCOPE)
endfunction()

set(macro "INTEGRATION_CASE(")
string(LENGTH "${macro}" macro_length)
set(definitions "")
foreach(source IN LISTS SOURCES)
  file(READ "${source}" text)
  file(RELATIVE_PATH file "${SOURCE_DIR}" "${source}")
  set(scanned 0)
  while(TRUE)
    string(SUBSTRING "${text}" ${scanned} -1 rest)
    string(FIND "${rest}" "${macro}" found)
    if(found EQUAL -1)
      break()
    endif()
    math(EXPR macro_at "${scanned} + ${found}")
    math(EXPR after_macro "${macro_at} + ${macro_length}")
    set(scanned ${after_macro})

    string(SUBSTRING "${text}" 0 ${macro_at} before)
    if(NOT before STREQUAL "" AND NOT before MATCHES "\n[ \t]*$")
      continue()
    endif()
    string(SUBSTRING "${text}" ${after_macro} -1 arguments)
    if(NOT arguments MATCHES "^([ \t\r\n]*)([A-Za-z_][A-Za-z0-9_]*)")
      message(FATAL_ERROR "${file}: INTEGRATION_CASE( at byte ${macro_at} names no case")
    endif()
    string(LENGTH "${CMAKE_MATCH_1}" blank_length)
    set(name "${CMAKE_MATCH_2}")
    math(EXPR name_at "${after_macro} + ${blank_length}")
    position_in("${text}" ${name_at} line column)
    string(APPEND definitions
      "extern \"C\" constinit const handoff_integration::CasePosition\n"
      "    integration_case_position_${name}{\"${file}\", ${line}, ${column}};\n")
  endwhile()
endforeach()

string(CONCAT generated
  "// Made by cmake/case_positions.cmake from the case sources; edits are overwritten.\n"
  "#include \"handoff_integration/case_registry.hpp\"\n"
  "\n"
  "${definitions}")
file(WRITE "${OUTPUT}.tmp" "${generated}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
