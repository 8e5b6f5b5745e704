# The main window, its start-up, ports and settings file, and the program.
target_sources(tervalo_ui_logic PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ByteDisplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ErrorText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IniFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsLocation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowPlacement.cpp
)
target_sources(tervalo_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MessageBoxes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Tervalo_Main.cpp
)

# The window over the real serial library, the real clock and the desktop's
# services; shared by the program and the probe of the two-copies test.
add_library(tervalo_program STATIC ${CMAKE_CURRENT_LIST_DIR}/TervaloProgram.cpp)
target_link_libraries(tervalo_program PUBLIC tervalo::ui tervalo::comapi_adapter)
tervalo_set_warnings(tervalo_program)

add_executable(Tervalo ${CMAKE_CURRENT_LIST_DIR}/Tervalo.cpp)
target_link_libraries(Tervalo PRIVATE tervalo_program)
tervalo_set_warnings(Tervalo)

# The program, the serial library it loads from lib/tervalo beside bin (the
# program's RUNPATH), and its desktop entry.
install(TARGETS Tervalo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS comapi32 LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/tervalo NAMELINK_SKIP)
install(FILES ${PROJECT_SOURCE_DIR}/data/tervalo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

if(TERVALO_BUILD_TESTS)
  set(TERVALO_WINDOW_TESTS ${CMAKE_CURRENT_LIST_DIR}/tests)

  # Below the window: no display needed.
  add_executable(window_logic_tests
    ${TERVALO_WINDOW_TESTS}/ErrorTextTest.cpp
    ${TERVALO_WINDOW_TESTS}/IniFileTest.cpp
    ${TERVALO_WINDOW_TESTS}/SettingsFileTest.cpp
    ${TERVALO_WINDOW_TESTS}/SettingsLocationTest.cpp
    ${TERVALO_WINDOW_TESTS}/WindowPlacementTest.cpp
  )
  target_link_libraries(window_logic_tests PRIVATE tervalo::ui_logic GTest::gtest_main)
  tervalo_set_warnings(window_logic_tests)
  gtest_discover_tests(window_logic_tests DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES)

  # The window itself, on the offscreen platform over the emulated ports.
  add_executable(tst_TMainForm ${TERVALO_WINDOW_TESTS}/tst_TMainForm.cpp)
  target_link_libraries(tst_TMainForm PRIVATE tervalo::ui tervalo::link_testing Qt6::Test)
  tervalo_set_warnings(tst_TMainForm)
  add_test(NAME TMainForm COMMAND tst_TMainForm)
  set_tests_properties(TMainForm PROPERTIES TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

  # Its measuring, threshold fields and chip commands, over the emulated chip.
  add_executable(tst_TMainFormDevice ${TERVALO_WINDOW_TESTS}/tst_TMainFormDevice.cpp)
  target_link_libraries(tst_TMainFormDevice PRIVATE tervalo::ui tervalo::link_testing Qt6::Test)
  tervalo_set_warnings(tst_TMainFormDevice)
  add_test(NAME TMainFormDevice COMMAND tst_TMainFormDevice)
  set_tests_properties(TMainFormDevice PROPERTIES TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

  # The program with a line-command reader on its standard input, so a test
  # can watch and steer a running copy. Built for the tests only.
  add_executable(tervalo_probe
    ${TERVALO_WINDOW_TESTS}/ProbeCommands.cpp
    ${TERVALO_WINDOW_TESTS}/TervaloProbe.cpp
  )
  target_include_directories(tervalo_probe PRIVATE ${TERVALO_WINDOW_TESTS})
  target_link_libraries(tervalo_probe PRIVATE tervalo_program)
  tervalo_set_warnings(tervalo_probe)

  # Two copies on a private session bus over the virtual serial library.
  add_executable(tst_TwoCopies ${TERVALO_WINDOW_TESTS}/tst_TwoCopies.cpp)
  target_link_libraries(tst_TwoCopies PRIVATE Qt6::Core Qt6::Test)
  target_compile_definitions(tst_TwoCopies PRIVATE
    TERVALO_PROBE="$<TARGET_FILE:tervalo_probe>"
    TERVALO_VIRTUAL_LIB_DIR="${TERVALO_VIRTUAL_LIB_DIR}")
  add_dependencies(tst_TwoCopies tervalo_probe comapi32_virtual)
  tervalo_set_warnings(tst_TwoCopies)
  set(TERVALO_SKIP_CODE 77)
  add_test(NAME TwoCopies
           COMMAND sh -c "command -v dbus-run-session >/dev/null || exit ${TERVALO_SKIP_CODE}; exec dbus-run-session -- \"$0\""
                   $<TARGET_FILE:tst_TwoCopies>)
  set_tests_properties(TwoCopies PROPERTIES
    TIMEOUT 120 SKIP_RETURN_CODE ${TERVALO_SKIP_CODE} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

  # The program measuring in real time on a virtual X display, started and
  # stopped from the keyboard; needs Xvfb and xdotool, else skipped. Alone,
  # so its real-time ticks are not starved.
  add_test(NAME MeasureEndToEnd COMMAND ${PROJECT_SOURCE_DIR}/scripts/e2e-measure.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(MeasureEndToEnd PROPERTIES
    TIMEOUT 120 SKIP_RETURN_CODE ${TERVALO_SKIP_CODE} RUN_SERIAL TRUE)
  add_test(NAME WindowPositionEndToEnd COMMAND ${PROJECT_SOURCE_DIR}/scripts/e2e-position.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(WindowPositionEndToEnd PROPERTIES
    TIMEOUT 60 SKIP_RETURN_CODE ${TERVALO_SKIP_CODE} RUN_SERIAL TRUE)
endif()
