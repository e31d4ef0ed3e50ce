# A build for Windows made on Linux with MinGW-w64: the programs and the tests run under Wine
# through a launcher that puts the DLLs they load (Qt, libzip, zlib, the MinGW runtime) on their
# path, and the same DLLs travel in the package.

# The MinGW runtime DLLs, where the compiler itself finds them.
set(QUILLORE_MINGW_RUNTIME_DLLS)
foreach(dll IN ITEMS libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll zlib1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "${dll} not found beside ${CMAKE_CXX_COMPILER}")
  endif()
  list(APPEND QUILLORE_MINGW_RUNTIME_DLLS ${path})
endforeach()

if(NOT BUILD_TESTING)
  return()
endif()

find_program(QUILLORE_WINE NAMES wine64 wine REQUIRED)
# The DLLs of the libraries built for Windows lie in bin/ of their prefixes.
set(dll_dirs)
foreach(prefix IN LISTS CMAKE_PREFIX_PATH)
  if(IS_DIRECTORY ${prefix}/bin)
    list(APPEND dll_dirs ${prefix}/bin)
  endif()
endforeach()
foreach(path IN LISTS QUILLORE_MINGW_RUNTIME_DLLS)
  get_filename_component(dir ${path} DIRECTORY)
  list(APPEND dll_dirs ${dir})
endforeach()
list(REMOVE_DUPLICATES dll_dirs)
# Wine's PATH holds Windows names; its drive Z: is the Unix root.
set(QUILLORE_WINE_DLL_PATH)
foreach(dir IN LISTS dll_dirs)
  string(REPLACE "/" "\\" dir "Z:${dir}")
  string(APPEND QUILLORE_WINE_DLL_PATH "${dir};")
endforeach()

set(QUILLORE_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run.sh)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${QUILLORE_WINE_RUN} @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
# add_test() and the test executables run through it.
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLORE_WINE_RUN})
