# The LibreOffice SDK: its C++ headers for the UNO runtime, its libraries, and cppumaker, which
# writes the headers of the office's own types (from the office's type libraries) at build time.
# Sets QUILLORE_LIBREOFFICE_SDK_FOUND and, when found, the function
# quillore_uno_headers(target TYPES...) and the imported target Quillore::Uno.
set(QUILLORE_LIBREOFFICE_SDK "AUTO" CACHE STRING
    "Build the LibreOffice worker engine over UNO: AUTO (when the SDK is found), ON, OFF")
set_property(CACHE QUILLORE_LIBREOFFICE_SDK PROPERTY STRINGS AUTO ON OFF)
set(QUILLORE_LIBREOFFICE_SDK_FOUND FALSE)
if(QUILLORE_LIBREOFFICE_SDK STREQUAL "OFF")
  return()
endif()

set(_lo_roots $ENV{OO_SDK_URE_HOME} $ENV{OFFICE_PROGRAM_PATH})
if(DEFINED ENV{OO_SDK_HOME})
  list(APPEND _lo_roots $ENV{OO_SDK_HOME}/..)
endif()
list(APPEND _lo_roots /usr/lib/libreoffice /usr/lib64/libreoffice /opt/libreoffice
     /Applications/LibreOffice.app/Contents "C:/Program Files/LibreOffice")
set(_lo_sdk_hints)
set(_lo_program_hints)
foreach(root IN LISTS _lo_roots)
  list(APPEND _lo_sdk_hints ${root}/sdk)
  list(APPEND _lo_program_hints ${root}/program ${root}/Resources ${root})
endforeach()
if(DEFINED ENV{OO_SDK_HOME})
  list(PREPEND _lo_sdk_hints $ENV{OO_SDK_HOME})
endif()

find_program(QUILLORE_CPPUMAKER cppumaker HINTS ${_lo_sdk_hints} PATH_SUFFIXES bin)
find_path(QUILLORE_UNO_INCLUDE_DIR cppuhelper/bootstrap.hxx
  HINTS ${_lo_sdk_hints} PATHS /usr/include/libreoffice PATH_SUFFIXES include)
find_file(QUILLORE_UNO_TYPES_RDB types.rdb HINTS ${_lo_program_hints} NO_DEFAULT_PATH)
find_file(QUILLORE_UNO_OFFAPI_RDB offapi.rdb HINTS ${_lo_program_hints}
  PATH_SUFFIXES types NO_DEFAULT_PATH)
set(_lo_libs)
# The Windows SDK names its import libraries after the libraries' old names.
foreach(lib_and_windows_name uno_cppu:icppu uno_cppuhelpergcc3:icppuhelper uno_sal:isal)
  string(REPLACE ":" ";" names ${lib_and_windows_name})
  list(GET names 0 lib)
  find_library(QUILLORE_LIB_${lib} NAMES ${names}
    HINTS ${_lo_sdk_hints} PATH_SUFFIXES lib NO_DEFAULT_PATH)
  list(APPEND _lo_libs QUILLORE_LIB_${lib})
endforeach()

set(_lo_missing)
foreach(var QUILLORE_CPPUMAKER QUILLORE_UNO_INCLUDE_DIR QUILLORE_UNO_TYPES_RDB
            QUILLORE_UNO_OFFAPI_RDB ${_lo_libs})
  if(NOT ${var})
    list(APPEND _lo_missing ${var})
  endif()
endforeach()
if(_lo_missing)
  if(QUILLORE_LIBREOFFICE_SDK STREQUAL "ON")
    message(FATAL_ERROR "The LibreOffice SDK is incomplete (${_lo_missing}): install "
                        "libreoffice-dev, or set QUILLORE_LIBREOFFICE_SDK=OFF")
  endif()
  message(STATUS "LibreOffice SDK not found (${_lo_missing}): LibreOffice runs once per document")
  return()
endif()
set(QUILLORE_LIBREOFFICE_SDK_FOUND TRUE)
message(STATUS "LibreOffice SDK: ${QUILLORE_CPPUMAKER}")

# The office's libraries that the UNO runtime loads in turn (the type registry and XML reader)
# lie beside the ones linked; the linker and the program need to find them there.
get_filename_component(_lo_cppu_real "${QUILLORE_LIB_uno_cppu}" REALPATH)
get_filename_component(QUILLORE_UNO_LIBRARY_DIR "${_lo_cppu_real}" DIRECTORY)

add_library(quillore_uno INTERFACE)
add_library(Quillore::Uno ALIAS quillore_uno)
target_include_directories(quillore_uno SYSTEM INTERFACE ${QUILLORE_UNO_INCLUDE_DIR})
target_link_libraries(quillore_uno INTERFACE
  ${QUILLORE_LIB_uno_cppu} ${QUILLORE_LIB_uno_cppuhelpergcc3} ${QUILLORE_LIB_uno_sal})
if(WIN32)
  target_compile_definitions(quillore_uno INTERFACE WNT CPPU_ENV=mscx)
elseif(APPLE)
  target_compile_definitions(quillore_uno INTERFACE UNX MACOSX CPPU_ENV=gcc3)
else()
  target_compile_definitions(quillore_uno INTERFACE UNX LINUX CPPU_ENV=gcc3)
  target_link_options(quillore_uno INTERFACE
    "LINKER:-rpath-link,${QUILLORE_UNO_LIBRARY_DIR}" "LINKER:-rpath,${QUILLORE_UNO_LIBRARY_DIR}")
endif()

# Writes the headers of the named UNO types (and the types they use) into the build tree,
# with full type information so that calls over the bridge need no type library at run time.
function(quillore_uno_headers target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/uno-headers)
  list(JOIN ARGN "$<SEMICOLON>" types)
  add_custom_command(OUTPUT ${out}/generated.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${out}/com
    COMMAND ${QUILLORE_CPPUMAKER} -C -O${out} "-T${types}"
            ${QUILLORE_UNO_TYPES_RDB} ${QUILLORE_UNO_OFFAPI_RDB}
    COMMAND ${CMAKE_COMMAND} -E touch ${out}/generated.stamp
    DEPENDS ${QUILLORE_UNO_TYPES_RDB} ${QUILLORE_UNO_OFFAPI_RDB}
    COMMENT "Generating the UNO type headers with cppumaker"
    VERBATIM)
  add_custom_target(${target}_uno_headers DEPENDS ${out}/generated.stamp)
  add_dependencies(${target} ${target}_uno_headers)
  target_include_directories(${target} SYSTEM PRIVATE ${out})
endfunction()
