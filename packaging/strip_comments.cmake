# Run by CPack after it has installed and stripped the package's files:
# removes the .comment section (the compilers' version notes) from every
# program, as Debian's own stripping does.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_POS_STRIP}" --remove-section=.comment "${program}"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not strip ${program}")
  endif()
endforeach()
