# Run by CPack on its staging folder before the package is made: strips every ELF file the way
# Debian's own packages are stripped (symbols not needed for linking, and the compiler's
# .comment and .note sections), which CPack's own stripping leaves in.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(
      COMMAND "${CPACK_QUILLORE_STRIP}" --strip-unneeded --remove-section=.comment
              --remove-section=.note "${file}"
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "Could not strip ${file}")
    endif()
  endif()
endforeach()
