# Fails when a binary named in TARGET_FILES needs Qt Gui or Qt Widgets, or
# one named in QT_FREE_FILES needs any Qt library; "|" between the names.
# With OBJDUMP given, the files are Windows programs and their imported DLLs
# are read instead.
include(${CMAKE_CURRENT_LIST_DIR}/NeededLibraries.cmake)

function(check_needed file forbidden)
  needed_libraries(${file} needed)
  foreach(line IN LISTS needed)
    if(line MATCHES "${forbidden}")
      message(FATAL_ERROR "${file} needs ${line}")
    endif()
  endforeach()
  message(STATUS "${file}: ${needed}")
endfunction()

string(REPLACE "|" ";" target_files "${TARGET_FILES}")
string(REPLACE "|" ";" qt_free_files "${QT_FREE_FILES}")
foreach(file IN LISTS target_files)
  check_needed(${file} "Qt6(Gui|Widgets)")
endforeach()
foreach(file IN LISTS qt_free_files)
  check_needed(${file} "Qt6")
endforeach()
