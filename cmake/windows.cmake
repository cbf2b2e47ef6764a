# The Windows build (cmake/mingw-w64.cmake): its ports, its platform
# (src/platform/windows), linepattern.exe, and the ZIP package.

# Windows' C library has no <sysexits.h>; the program's statuses are
# the same numbers as on Linux.
include_directories(BEFORE SYSTEM src/platform/windows/include)
# printf as C99 says (%zu, %lld), not as the old msvcrt does; and the
# Windows API of Windows 7 onwards.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1 _WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)

# The COM ports and the table that knows them all.
target_sources(linepattern_ports PRIVATE
  src/ports/port_table_windows.cpp
  src/ports/com/com_port.cpp
  src/ports/com/com_port_list.cpp
  src/ports/com/comm_calls.cpp
  src/ports/com/system_message.cpp
  src/ports/trace/windows/trace_file.cpp)

add_library(linepattern_windows STATIC
  src/platform/windows/console.cpp
  src/platform/windows/console_control.cpp
  src/platform/windows/console_input.cpp
  src/platform/windows/console_keys.cpp
  src/platform/windows/local_clock.cpp
  src/platform/windows/options.cpp
  src/platform/windows/start_up.cpp
  src/platform/windows/windows_platform.cpp)
target_link_libraries(linepattern_windows PUBLIC linepattern_hosted winmm PRIVATE linepattern_warnings)
set_source_files_properties(src/platform/windows/start_up.cpp PROPERTIES
  COMPILE_DEFINITIONS LINEPATTERN_VERSION="${PROJECT_VERSION}")

add_executable(linepattern src/platform/windows/main.cpp)
target_link_libraries(linepattern PRIVATE linepattern_windows linepattern_warnings)

# The program with a time-of-day service that spins, for
# scripts/bench-clock-wine.
add_executable(linepattern-busy-clock bench/busy_clock_main.cpp)
target_link_libraries(linepattern-busy-clock PRIVATE linepattern_windows linepattern_warnings)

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
include(CPack)
