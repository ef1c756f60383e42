# What each module of src shows the others. A module is a directory of src; its public
# headers are the ones directly in it, but those it names private and those of one
# back end (named *_posix.hpp, *_linux.hpp, *_windows.hpp); headers in its
# subdirectories are private too. The public headers are linked into an include tree of
# the module's own in the build directory, and only that tree is on the include path of
# the targets that link the module's libraries; the module's own sources see all of it.
# So an include of another module's private header, the way round a module's interface,
# fails to compile.
#
# rook_module_headers(<module> [PRIVATE <header>...]) declares a module's private headers
#   and makes its trees; call it once per module, before its libraries. The global
#   property rook_private_headers_<module> lists the headers it named private.
# rook_module_library(<target> <module>) gives a library of <module> both include trees.
# rook_module_internals(<target> <module>) lets a white-box test of <module> see its
#   private headers as well.

function(rook_module_headers module)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PRIVATE")
  set(source_dir "${PROJECT_SOURCE_DIR}/src/${module}")
  set(public_root "${CMAKE_BINARY_DIR}/module_include/${module}/public")
  set(private_root "${CMAKE_BINARY_DIR}/module_include/${module}/private")
  foreach(header IN LISTS arg_PRIVATE)
    if(NOT EXISTS "${source_dir}/${header}")
      message(FATAL_ERROR "${module}: the private header ${header} does not exist")
    endif()
  endforeach()
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE "${source_dir}" "${source_dir}/*.hpp")
  file(REMOVE_RECURSE "${public_root}" "${private_root}")
  file(MAKE_DIRECTORY "${public_root}/${module}" "${private_root}")
  foreach(header IN LISTS headers)
    if(NOT header IN_LIST arg_PRIVATE AND NOT header MATCHES "_(posix|linux|windows)\\.hpp$")
      file(CREATE_LINK "${source_dir}/${header}" "${public_root}/${module}/${header}"
        COPY_ON_ERROR SYMBOLIC)
    endif()
  endforeach()
  file(CREATE_LINK "${source_dir}" "${private_root}/${module}" COPY_ON_ERROR SYMBOLIC)
  set_property(GLOBAL PROPERTY rook_private_headers_${module} ${arg_PRIVATE})
endfunction()

function(rook_module_library target module)
  target_include_directories(${target}
    PUBLIC "${CMAKE_BINARY_DIR}/module_include/${module}/public"
    PRIVATE "${CMAKE_BINARY_DIR}/module_include/${module}/private")
endfunction()

function(rook_module_internals target module)
  target_include_directories(${target}
    PRIVATE "${CMAKE_BINARY_DIR}/module_include/${module}/private")
endfunction()
