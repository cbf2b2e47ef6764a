# SPDX-License-Identifier: MIT
# The Linux build: its ports, its platform (src/platform/linux), the
# program, and the Debian package.

# The POSIX helpers; their folder on the include path gives printable.h
# the system's backslash (system_backslash.h).
target_sources(linepattern_util PRIVATE src/util/posix/small_file.cpp)
target_include_directories(linepattern_util PUBLIC src/util/posix)

# The Linux ports and the table that knows them all.
target_sources(linepattern_ports PRIVATE
  src/ports/system_ports_linux.cpp
  src/ports/io/io_calls.cpp
  src/ports/io/io_port.cpp
  src/ports/trace/posix/trace_file.cpp
  src/ports/tty/port_list.cpp
  src/ports/tty/serial_calls.cpp
  src/ports/tty/device_lock.cpp
  src/ports/tty/device_name.cpp
  src/ports/tty/kernel_name.cpp
  src/ports/tty/stale_lock.cpp
  src/ports/tty/permission_reason.cpp
  src/ports/tty/system_console.cpp
  src/ports/tty/tty_port.cpp)

# The Linux platform: everything around the drive cycle.
target_sources(linepattern_hosted PRIVATE
  src/platform/linux/linux_system.cpp
  src/platform/linux/local_clock.cpp
  src/platform/linux/privileges.cpp
  src/platform/linux/signals.cpp
  src/platform/linux/terminal/console.cpp
  src/platform/linux/terminal/keyboard.cpp
  src/platform/linux/terminal/terminal_keys.cpp)

# systemd's notices (Type=notify) through libsystemd, in a library of
# its own: every program of the build links it after linepattern_hosted,
# but the guests' static one, for which Debian has no static libsystemd.
find_package(PkgConfig REQUIRED)
pkg_check_modules(libsystemd REQUIRED IMPORTED_TARGET libsystemd)
add_library(linepattern_service_manager STATIC src/platform/linux/service_manager.cpp)
target_link_libraries(linepattern_service_manager PUBLIC PkgConfig::libsystemd
                      PRIVATE linepattern_hosted linepattern_warnings)

add_executable(linepattern src/platform/linux/main.cpp)
target_link_libraries(linepattern PRIVATE linepattern_hosted linepattern_service_manager linepattern_warnings)

include(GNUInstallDirs)
install(TARGETS linepattern RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The service unit, where systemd looks for the units of installed
# software: under /usr, the folder systemd.pc names (Debian 12's
# /lib/systemd/system); under any other prefix, lib/systemd/system in it
# (/usr/local/lib/systemd/system is on systemd's own path).
set(LINEPATTERN_SYSTEMD_UNIT_DIR "" CACHE PATH "Where the service unit goes (default: as systemd.pc says for /usr)")
set(linepattern_unit_dir "${LINEPATTERN_SYSTEMD_UNIT_DIR}")
if(NOT linepattern_unit_dir AND CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  pkg_get_variable(linepattern_unit_dir systemd systemdsystemunitdir)
endif()
if(NOT linepattern_unit_dir)
  set(linepattern_unit_dir lib/systemd/system)
endif()
install(FILES systemd/linepattern@.service DESTINATION ${linepattern_unit_dir})
# The manual page, naming the files of the prefix it is installed under
# (which cmake --install --prefix may change), compressed as Debian keeps
# them.
install(CODE "
  set(linepattern_manual_source \"${PROJECT_SOURCE_DIR}/docs/linepattern.1\")
  set(linepattern_manual_work \"${CMAKE_CURRENT_BINARY_DIR}/installed-manual\")
  set(linepattern_datadir \"${CMAKE_INSTALL_DATADIR}\")
  set(linepattern_docdir \"${CMAKE_INSTALL_DOCDIR}\")
  set(linepattern_mandir \"${CMAKE_INSTALL_MANDIR}\")
  set(linepattern_unitdir \"${linepattern_unit_dir}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/install_manual.cmake\")")
# Where Debian's bash-completion looks for a command's completion.
install(FILES completions/linepattern DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
if(LINEPATTERN_DOS)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LINEPAT.COM DESTINATION ${CMAKE_INSTALL_DATADIR}/linepattern)
endif()


