# A Windows program's subsystem as its PE header (objdump -p) gives it: 2 for
# a window program, which opens no console beside its form, 3 for a command
# line one, which the console waits for.
# Usage: cmake -DOBJDUMP=<objdump> -DSUBSYSTEM=<2|3> "-DTARGET_FILES=a.exe|b.exe" -P CheckSubsystem.cmake
string(REPLACE "|" ";" files "${TARGET_FILES}")
foreach(file IN LISTS files)
  execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE header RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${file}")
  endif()
  if(NOT header MATCHES "\nSubsystem[ \t]+0*([0-9a-fA-F]+)")
    message(FATAL_ERROR "no subsystem in the header of ${file}")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL SUBSYSTEM)
    message(FATAL_ERROR "${file}: subsystem ${CMAKE_MATCH_1}, not ${SUBSYSTEM}")
  endif()
  message(STATUS "${file}: subsystem ${SUBSYSTEM}")
endforeach()
