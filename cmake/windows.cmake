# SPDX-License-Identifier: MIT
# The Windows build (cmake/mingw-w64.cmake): its ports, its platform
# (src/platform/windows), linepattern.exe, and the ZIP package.

# printf as C99 says (%zu, %lld), not as the old msvcrt does; and the
# Windows API of Windows 7 (6.1) onwards, the oldest Windows the program
# is for (README.txt says so; linepattern.exe's PE header too, below).
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1 _WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)

# The Windows helpers; their folder on the include path gives printable.h
# the system's backslash (system_backslash.h), and every source the
# <sysexits.h> that Windows' C library lacks.
target_sources(linepattern_util PRIVATE
  src/util/windows/system_message.cpp
  src/util/windows/wide_text.cpp)
target_include_directories(linepattern_util PUBLIC src/util/windows)

# The COM ports and the table that knows them all.
target_sources(linepattern_ports PRIVATE
  src/ports/system_ports_windows.cpp
  src/ports/com/com_port.cpp
  src/ports/com/com_port_list.cpp
  src/ports/com/comm_calls.cpp
  src/ports/com/device_manager_names.cpp
  src/ports/trace/windows/trace_file.cpp)

# The Windows platform: its half of the hosted program.
target_sources(linepattern_hosted PRIVATE
  src/platform/windows/console.cpp
  src/platform/windows/console_control.cpp
  src/platform/windows/console_hold.cpp
  src/platform/windows/console_input.cpp
  src/platform/windows/console_keys.cpp
  src/platform/windows/device_names.cpp
  src/platform/windows/event_wakeup.cpp
  src/platform/windows/input_reader.cpp
  src/platform/windows/local_clock.cpp
  src/platform/windows/windows_system.cpp)
target_link_libraries(linepattern_hosted PUBLIC winmm)
# Every program made of it (linepattern.exe, the benchmark's, the unit
# tests Wine runs) carries the C++ library, libgcc and winpthreads in it,
# so that it needs only the DLLs every Windows has. A target's option, so
# that a distributor's -DCMAKE_EXE_LINKER_FLAGS=... adds to it rather
# than replacing it.
target_link_options(linepattern_hosted INTERFACE -static)
target_link_libraries(linepattern_ports PUBLIC setupapi)

# The version resource Explorer shows, from the project's version.
enable_language(RC)
configure_file(docs/windows/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/version.rc @ONLY)
add_executable(linepattern src/platform/windows/main.cpp ${CMAKE_CURRENT_BINARY_DIR}/version.rc)
target_link_libraries(linepattern PRIVATE linepattern_hosted linepattern_warnings)
# wmain: the command line in UTF-16. No time stamp in the PE header, so
# that the same sources link to the same bytes; the ZIP's stripped copy
# carries the release's date instead (see the packaging below). The PE
# header names Windows 7 (6.1), as _WIN32_WINNT does, where ld would
# write 5.2: so that an older Windows refuses the program at once rather
# than start it and miss a function (GetTickCount64 is Vista's).
target_link_options(linepattern PRIVATE -municode -Wl,--no-insert-timestamp
  -Wl,--major-subsystem-version,6,--minor-subsystem-version,1,--major-os-version,6,--minor-os-version,1)

# The program with a time-of-day service that spins, for
# scripts/bench-clock-wine: only in a build with the benchmarks.
if(LINEPATTERN_BENCHMARKS)
  add_executable(linepattern-busy-clock bench/busy_clock_main.cpp)
  target_link_libraries(linepattern-busy-clock PRIVATE linepattern_hosted linepattern_warnings)
endif()

# The manual as plain text for Windows: ASCII, CR LF line ends.
find_program(GROFF groff REQUIRED)
set(manual_text ${CMAKE_CURRENT_BINARY_DIR}/linepattern.txt)
add_custom_command(OUTPUT ${manual_text}
  COMMAND ${GROFF} -t -man -Tascii -P-cbou ${PROJECT_SOURCE_DIR}/docs/linepattern.1 > ${manual_text}.lf
  COMMAND ${CMAKE_COMMAND} -DIN=${manual_text}.lf -DOUT=${manual_text} -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/linepattern.1 ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
  VERBATIM)
# A README for Windows users, which names the folder the ZIP unpacks to
# (the ZIP's name, less .zip: CPack's packages hold a folder so named),
# and the licence.
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-windows-x86_64)
set(PACKAGE_FOLDER ${CPACK_PACKAGE_FILE_NAME})
configure_file(docs/windows/README.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt.lf @ONLY)
set(readme_text ${CMAKE_CURRENT_BINARY_DIR}/README.txt)
set(licence_text ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt)
add_custom_command(OUTPUT ${readme_text} ${licence_text}
  COMMAND ${CMAKE_COMMAND} -DIN=${readme_text}.lf -DOUT=${readme_text} -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/LICENSE -DOUT=${licence_text} -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
  DEPENDS ${readme_text}.lf ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
  VERBATIM)
# The notices of what the link put into linepattern.exe of GCC's and
# mingw-w64's runtime, each once, from the copyright files of the Debian
# packages that hold it (cmake/runtime_notices.py), made anew at every
# link from the linker's map.
set(notices_text ${CMAKE_CURRENT_BINARY_DIR}/NOTICES.txt)
execute_process(COMMAND ${PROJECT_SOURCE_DIR}/cmake/runtime_notices.py --help RESULT_VARIABLE notices_run
                OUTPUT_QUIET ERROR_QUIET)
if(notices_run)
  message(FATAL_ERROR "cmake/runtime_notices.py cannot run: NOTICES.txt needs Debian's python3 with "
                      "python3-debian (scripts/install-deps installs it)")
endif()
set(link_map ${CMAKE_CURRENT_BINARY_DIR}/linepattern.map)
target_link_options(linepattern PRIVATE -Wl,-Map=${link_map})
add_custom_command(OUTPUT ${notices_text}
  COMMAND ${PROJECT_SOURCE_DIR}/cmake/runtime_notices.py --map ${link_map} --build ${CMAKE_CURRENT_BINARY_DIR}
          --objdump ${CMAKE_OBJDUMP} --output ${notices_text}.lf
  COMMAND ${CMAKE_COMMAND} -DIN=${notices_text}.lf -DOUT=${notices_text} -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
  DEPENDS linepattern ${PROJECT_SOURCE_DIR}/cmake/runtime_notices.py ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
  VERBATIM)
add_custom_target(windows_texts ALL DEPENDS ${manual_text} ${readme_text} ${licence_text} ${notices_text})

install(TARGETS linepattern RUNTIME DESTINATION .)
install(FILES ${manual_text} ${readme_text} ${licence_text} ${notices_text} DESTINATION .)
if(LINEPATTERN_DOS)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LINEPAT.COM DESTINATION .)
endif()

set(CPACK_PACKAGE_NAME linepattern)
set(CPACK_PACKAGE_VENDOR "linepattern")
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
# The same sources pack to the same bytes, wherever and whenever they are
# built. Every time the package records is the release's, the date of
# debian/changelog's newest entry (as dpkg-buildpackage takes it for the
# Debian package), unless SOURCE_DATE_EPOCH names another: the ZIP's
# entries and the time stamp that strip writes into linepattern.exe.
# strip-nondeterminism then puts the entries in the order of their names,
# where CPack takes them as the file system lists its folder, and their
# times in UTC, where CPack writes local time.
find_program(DPKG_PARSECHANGELOG dpkg-parsechangelog REQUIRED)
find_program(STRIP_NONDETERMINISM strip-nondeterminism REQUIRED)
execute_process(COMMAND ${DPKG_PARSECHANGELOG} -l ${PROJECT_SOURCE_DIR}/debian/changelog -S Timestamp
  OUTPUT_VARIABLE CPACK_LINEPATTERN_RELEASE_TIME OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog)
set(CPACK_LINEPATTERN_STRIP_NONDETERMINISM ${STRIP_NONDETERMINISM})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_release_time.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack_normalize_zip.cmake)
# A source package of the tree alone: no build folder, no git (nor the
# .git file of a worktree, which points into another checkout), nothing
# dpkg-buildpackage left.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/[.]git/" "/[.]git$" "/build[^/]*/" "/obj-[^/]*/" "/node_modules/" "/debian/linepattern/"
    "/debian/[.]debhelper/")
include(CPack)
