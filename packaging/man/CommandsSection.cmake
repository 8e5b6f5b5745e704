# Writes a help2man include: the one given, then a COMMANDS section with each
# command's own --help, for a program whose --help lists its commands under
# "Commands:" ("  name  what it does"), each with a help of its own.
# cmake -DPROGRAM=path -DBASE=file.h2m -DOUTPUT=file.h2m -P CommandsSection.cmake
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE overview RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed: ${status}")
endif()
string(FIND "${overview}" "\nCommands:\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${PROGRAM} --help lists no commands")
endif()
string(SUBSTRING "${overview}" ${start} -1 block)
string(SUBSTRING "${block}" 1 -1 block)
string(FIND "${block}" "\n\n" end)
string(SUBSTRING "${block}" 0 ${end} block)
string(REGEX MATCHALL "\n  [a-z][a-z-]*" names "${block}")

file(READ ${BASE} section)
string(APPEND section "\n[COMMANDS]\n")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  execute_process(COMMAND ${PROGRAM} ${name} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${name} --help failed: ${status}")
  endif()
  # As written, in roff: backslashes escaped, and no line taken for a request.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND section ".SS ${name}\n.nf\n${help}.fi\n")
endforeach()
file(WRITE ${OUTPUT} "${section}")
