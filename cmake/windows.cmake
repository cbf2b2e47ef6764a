# SPDX-License-Identifier: MIT
# The Windows build (cmake/mingw-w64.cmake): its ports, its platform
# (src/platform/windows), linepattern.exe, and the ZIP package.

# printf as C99 says (%zu, %lld), not as the old msvcrt does; and the
# Windows API of Windows 7 onwards.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1 _WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)

target_sources(linepattern_util PRIVATE
  src/util/windows/backslash.cpp
  src/util/windows/system_message.cpp
  src/util/windows/wide_text.cpp)

# The COM ports and the table that knows them all.
target_sources(linepattern_ports PRIVATE
  src/ports/port_table_windows.cpp
  src/ports/com/com_port.cpp
  src/ports/com/com_port_list.cpp
  src/ports/com/comm_calls.cpp
  src/ports/trace/windows/trace_file.cpp)

# The Windows platform: its half of the hosted program.
target_sources(linepattern_hosted PRIVATE
  src/platform/windows/console.cpp
  src/platform/windows/console_control.cpp
  src/platform/windows/console_input.cpp
  src/platform/windows/console_keys.cpp
  src/platform/windows/device_names.cpp
  src/platform/windows/local_clock.cpp
  src/platform/windows/windows_system.cpp)
target_link_libraries(linepattern_hosted PUBLIC winmm)

add_executable(linepattern src/platform/windows/main.cpp)
target_link_libraries(linepattern PRIVATE linepattern_hosted linepattern_warnings)
# wmain: the command line in UTF-16.
target_link_options(linepattern PRIVATE -municode)

# The program with a time-of-day service that spins, for
# scripts/bench-clock-wine: only in a build with the benchmarks.
if(LINEPATTERN_BENCHMARKS)
  add_executable(linepattern-busy-clock bench/busy_clock_main.cpp)
  target_link_libraries(linepattern-busy-clock PRIVATE linepattern_hosted linepattern_warnings)
endif()

# The manual as plain text, for a machine without man.
find_program(GROFF groff REQUIRED)
set(manual_text ${CMAKE_CURRENT_BINARY_DIR}/linepattern.txt)
add_custom_command(OUTPUT ${manual_text}
  COMMAND ${GROFF} -t -man -Tutf8 -P-cbou ${PROJECT_SOURCE_DIR}/docs/linepattern.1 > ${manual_text}
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/linepattern.1
  VERBATIM)
add_custom_target(manual_text ALL DEPENDS ${manual_text})

install(TARGETS linepattern RUNTIME DESTINATION .)
install(FILES ${manual_text} README.md DESTINATION .)
if(LINEPATTERN_DOS)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LINEPAT.COM DESTINATION .)
endif()

set(CPACK_PACKAGE_NAME linepattern)
set(CPACK_PACKAGE_VENDOR "linepattern")
set(CPACK_SYSTEM_NAME windows-x86_64)
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
# A source package of the tree alone: no build folder, no git, nothing
# dpkg-buildpackage left.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build[^/]*/" "/obj-[^/]*/" "/node_modules/" "/debian/linepattern/"
    "/debian/\\.debhelper/")
include(CPack)
