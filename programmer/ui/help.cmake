# The Help menu's circuit dialog and About box. They need nothing of the rest of
# the window, so they build and test on their own.
add_library(tervalo_help_dialogs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/AboutBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SchematicPainter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Tervalo_Sch.cpp
)
add_library(tervalo::help_dialogs ALIAS tervalo_help_dialogs)
target_include_directories(tervalo_help_dialogs PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tervalo_help_dialogs PUBLIC Qt6::Widgets)
tervalo_set_warnings(tervalo_help_dialogs)

target_link_libraries(tervalo_ui PUBLIC tervalo::help_dialogs)

if(TERVALO_BUILD_TESTS)
  foreach(unit SchematicPainter TSchForm AboutBox)
    add_executable(tst_${unit} ${CMAKE_CURRENT_LIST_DIR}/tests/tst_${unit}.cpp)
    target_link_libraries(tst_${unit} PRIVATE tervalo::help_dialogs Qt6::Test)
    tervalo_set_warnings(tst_${unit})
    add_test(NAME ${unit} COMMAND tst_${unit})
    set_tests_properties(${unit} PROPERTIES TIMEOUT 60 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endif()
