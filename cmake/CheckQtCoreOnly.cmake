# Fails when the binary named by TARGET_FILE needs any Qt library but Qt Core.
# With OBJDUMP given it is a Windows program, and its imported DLLs are read.
include(${CMAKE_CURRENT_LIST_DIR}/NeededLibraries.cmake)

needed_libraries(${TARGET_FILE} needed)
set(core FALSE)
foreach(line IN LISTS needed)
  if(line MATCHES "Qt6Core(\\.so|\\.dll)")
    set(core TRUE)
  elseif(line MATCHES "Qt6")
    message(FATAL_ERROR "${TARGET_FILE} needs more of Qt than Qt Core: ${line}")
  endif()
endforeach()
if(NOT core)
  message(FATAL_ERROR "${TARGET_FILE}: no Qt Core among ${needed}: not the binary meant?")
endif()
message(STATUS "${TARGET_FILE}: ${needed}")
