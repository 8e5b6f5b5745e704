# Fails unless the library's dynamic symbol table defines exactly the
# functions of the serial library's C ABI: the nine every program uses and
# the two later ones that programs look up at run time.
# A DLL's export table (objdump -p) is read in place of the dynamic symbol
# table: there the functions must be exported by name.
# Usage: cmake -DNM=<nm> -DLIBRARY=<path> -P CheckExports.cmake
#        cmake -DOBJDUMP=<objdump> -DLIBRARY=<dll> -P CheckExports.cmake
set(expected AccessCOM CloseCOM InspectCOM LostCOM OpenCOM PurgeCOM RxDataCOM SetCOMTo SetModCOM TxByteCOM
  TxDataCOM)

set(exported)
if(OBJDUMP)
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${LIBRARY}")
  endif()
  # "\t[   0] AccessCOM" lines after "[Ordinal/Name Pointer] Table", up to a
  # blank line.
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" names "${table}")
  string(REPLACE "\n" ";" lines "${names}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*\\[ *[0-9]+\\] ([A-Za-z_][A-Za-z0-9_]*)$")
      list(APPEND exported ${CMAKE_MATCH_1})
    endif()
  endforeach()
else()
  execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
    OUTPUT_VARIABLE table RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
  endif()
  string(REPLACE "\n" ";" lines "${table}")
  foreach(line IN LISTS lines)
    # "<address> <type> <name>"; upper-case types are global symbols.
    if(line MATCHES "^[0-9a-fA-F]+ ([A-Z]) ([^ @]+)")
      list(APPEND exported ${CMAKE_MATCH_2})
    endif()
  endforeach()
endif()
list(SORT exported)

if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "exported: ${exported}\nexpected: ${expected}")
endif()
