# The Windows package: the program folder (both executables, the DLLs and Qt plugins they load,
# the pointers and the samples), as a portable zip and as an installer made with NSIS
# (`cpack` in the build folder; scripts/build-windows.sh makes both).

# The DLLs the programs load, installed beside them. Qt finds its plugins in the folders named
# after their kinds below the program folder.
install(FILES $<TARGET_FILE:Qt6::Core> DESTINATION ${QUILLORE_INSTALL_DIR})
if(TARGET quillore)
  install(FILES $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
          DESTINATION ${QUILLORE_INSTALL_DIR})
  install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
          DESTINATION ${QUILLORE_INSTALL_DIR}/platforms)
  if(TARGET Qt6::QWindowsVistaStylePlugin)
    install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>
            DESTINATION ${QUILLORE_INSTALL_DIR}/styles)
  endif()
  # The hand pointer (HAND-M.CUR) and the drag image (drag.ico) are read through it.
  install(FILES $<TARGET_FILE:Qt6::QICOPlugin> DESTINATION ${QUILLORE_INSTALL_DIR}/imageformats)
endif()
if(TARGET libzip::zip)
  install(FILES $<TARGET_FILE:libzip::zip> DESTINATION ${QUILLORE_INSTALL_DIR})
endif()
# libxml2's DLL, found where the libraries built for Windows are.
find_file(QUILLORE_LIBXML2_DLL NAMES libxml2.dll PATH_SUFFIXES bin)
if(QUILLORE_LIBXML2_DLL)
  install(FILES ${QUILLORE_LIBXML2_DLL} DESTINATION ${QUILLORE_INSTALL_DIR})
endif()
if(MINGW)
  # The MinGW runtime and zlib, from the compiler's own folders.
  foreach(dll IN ITEMS libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll zlib1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
      install(FILES ${path} DESTINATION ${QUILLORE_INSTALL_DIR})
    endif()
  endforeach()
endif()

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME quillore)
set(CPACK_PACKAGE_VENDOR Orvane)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "re-saves word-processor documents as Word templates in bulk")
set(CPACK_PACKAGE_FILE_NAME quillore-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
# The installer's name says what it is: quillore-<version>-win64-setup.exe.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackOptions.cmake)

set(CPACK_PACKAGE_INSTALL_DIRECTORY Quillore)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Quillore)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME Quillore)
set(CPACK_NSIS_DISPLAY_NAME Quillore)
set(CPACK_NSIS_MUI_ICON ${CMAKE_SOURCE_DIR}/resources/quillore.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_SOURCE_DIR}/resources/quillore.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME quillore.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit installer for a 64-bit program: it needs no 32-bit Windows layer, and writes the
# 64-bit registry and Program Files.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
# The Start menu entry for the window; the executables lie at the top of the program folder.
set(CPACK_PACKAGE_EXECUTABLES quillore Quillore)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
if(QUILLORE_HOME_PAGE)
  set(CPACK_NSIS_URL_INFO_ABOUT "${QUILLORE_HOME_PAGE}")
endif()
include(CPack)

if(BUILD_TESTING AND CMAKE_CROSSCOMPILING AND TARGET quillore)
  # The packages (made by cpack first) installed and run under Wine.
  add_test(NAME windows_packages
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/test-package.sh ${CMAKE_BINARY_DIR}
            $<TARGET_FILE:quillore_window_driver> $<TARGET_FILE:quillore_fake_word>)
  set_tests_properties(windows_packages PROPERTIES LABELS windows TIMEOUT 900 RUN_SERIAL TRUE)
endif()
