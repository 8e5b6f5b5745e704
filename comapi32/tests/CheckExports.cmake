# Fails unless the library's dynamic symbol table defines exactly the
# functions of the serial library's C ABI: the nine every program uses and
# the two later ones that programs look up at run time.
# Usage: cmake -DNM=<nm> -DLIBRARY=<path> -P CheckExports.cmake
set(expected AccessCOM CloseCOM InspectCOM LostCOM OpenCOM PurgeCOM RxDataCOM SetCOMTo SetModCOM TxByteCOM
  TxDataCOM)

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()

set(exported)
string(REPLACE "\n" ";" lines "${table}")
foreach(line IN LISTS lines)
  # "<address> <type> <name>"; upper-case types are global symbols.
  if(line MATCHES "^[0-9a-fA-F]+ ([A-Z]) ([^ @]+)")
    list(APPEND exported ${CMAKE_MATCH_2})
  endif()
endforeach()
list(SORT exported)

if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "exported: ${exported}\nexpected: ${expected}")
endif()
