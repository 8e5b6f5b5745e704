# Measurement cycle, temperature log and threshold editors: logic only, the
# window wires it up.
target_sources(tervalo_ui_logic PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CycleScheduler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogLineFormatter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeasurementCycle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QtCycleTimers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TemperatureDisplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TemperatureLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThresholdEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThresholdParser.cpp
)

if(TERVALO_BUILD_TESTS)
  add_executable(measurement_tests
    ${CMAKE_CURRENT_LIST_DIR}/tests/CycleSchedulerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/LogLineFormatterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/MeasurementCycleTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/TemperatureDisplayTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/TemperatureLogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ThresholdEditorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ThresholdParserTest.cpp
  )
  target_link_libraries(measurement_tests PRIVATE tervalo::ui_logic tervalo::link_testing GTest::gtest_main)
  tervalo_set_warnings(measurement_tests)
  gtest_discover_tests(measurement_tests DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES)
endif()

# Both threshold parsers under libFuzzer. The logic library is instrumented
# too, or the fuzzer would see no coverage of the code it feeds; whatever
# else links it in this build then needs the sanitizer runtimes.
if(TERVALO_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(tervalo_ui_logic PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(tervalo_ui_logic INTERFACE -fsanitize=address,undefined)
  add_executable(threshold_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/ThresholdFuzz.cpp)
  target_link_libraries(threshold_fuzz PRIVATE tervalo::ui_logic)
  target_compile_options(threshold_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(threshold_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  tervalo_set_warnings(threshold_fuzz)
endif()
