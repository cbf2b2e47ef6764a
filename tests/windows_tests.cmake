# SPDX-License-Identifier: MIT
# The Windows build's tests: the driver's, the shared ports' and the
# platform's unit tests, cross-built and run under Wine in a prefix of
# the tests' own. (The tests that run linepattern.exe itself under Wine
# belong to the Linux build: see tests/CMakeLists.txt, wine_run_test.)

# GoogleTest from Debian's sources (googletest), built for Windows.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

set(wine_prefix ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_SOURCE_DIR}/platform/windows/wine-run ${wine_prefix})

add_library(linepattern_test_warnings INTERFACE)
get_target_property(project_warnings linepattern_warnings INTERFACE_COMPILE_OPTIONS)
target_compile_options(linepattern_test_warnings INTERFACE ${project_warnings} -Wno-missing-field-initializers)

# windows_test(NAME SOURCES...): a GoogleTest binary of the Windows build.
function(windows_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE linepattern_hosted linepattern_test_warnings gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  # Discovered when the tests run, not when they are built: building
  # linepattern.exe needs no Wine.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES LABELS wine)
  # In any order, more than once: no test leans on what another left.
  add_test(NAME shuffled_${name} COMMAND ${name} --gtest_shuffle --gtest_repeat=3)
  set_tests_properties(shuffled_${name} PROPERTIES LABELS wine)
endfunction()

windows_test(driver_test
  driver/bit_clock_test.cpp
  driver/drive_cycle_test.cpp
  driver/pause_test.cpp
  driver/port_number_test.cpp
  driver/stop_key_test.cpp)

windows_test(ports_test
  util/printable_test.cpp
  util/windows/system_backslash_test.cpp
  ports/port_listing_test.cpp
  ports/sim/sim_port_test.cpp
  ports/uart_lines_test.cpp
  ports/com/com_port_test.cpp
  ports/com/com_port_list_test.cpp
  ports/system_ports_windows_test.cpp)
# The Windows users' README, whose messages the port's tests hold it to.
target_compile_definitions(ports_test PRIVATE LINEPATTERN_WINDOWS_README="${PROJECT_SOURCE_DIR}/docs/windows/README.txt")

windows_test(platform_test
  platform/hosted/hosted_platform_test.cpp
  platform/hosted/line_check_test.cpp
  platform/hosted/options_test.cpp
  platform/hosted/status_default_test.cpp
  platform/hosted/status_line_test.cpp
  platform/hosted/time_of_day_test.cpp
  platform/windows/console_control_test.cpp
  platform/windows/console_hold_test.cpp
  platform/windows/console_input_test.cpp
  platform/windows/device_names_test.cpp
  platform/windows/input_reader_test.cpp
  platform/windows/windows_system_test.cpp)

# A program of the tests and of scripts/bench-idle-wine: linepattern.exe
# with standard input a pipe of Windows' own, written as a test scripts.
add_executable(pipe-input platform/windows/pipe_input.cpp)
target_link_libraries(pipe-input PRIVATE linepattern_test_warnings)
target_link_options(pipe-input PRIVATE -municode -static)
