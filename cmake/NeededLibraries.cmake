# needed_libraries(FILE OUT): the libraries a binary needs, one entry each in
# OUT: its NEEDED entries, or with OBJDUMP given (a Windows program) its
# imported DLLs. Included by the link checks that run as cmake -P scripts.
function(needed_libraries file out)
  if(OBJDUMP)
    execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
    set(entry "DLL Name:[^\n]*")
  else()
    execute_process(COMMAND readelf -d ${file} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
    set(entry "NEEDED[^\n]*")
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "reading the libraries ${file} needs failed")
  endif()
  string(REGEX MATCHALL "${entry}" needed "${dynamic}")
  set(${out} "${needed}" PARENT_SCOPE)
endfunction()
