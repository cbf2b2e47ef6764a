# SPDX-License-Identifier: MIT
# Installs the manual page, run by cmake --install: the page names the
# files the package puts in place as Debian's prefix has them
# (/usr/share/...), and each is made the path under the prefix this
# install is for, so that a page installed under /usr/local points at
# /usr/local. Compressed as Debian keeps manual pages (gzip -9n: no name,
# no time, the same bytes every time).
#   linepattern_manual_source  the page, docs/linepattern.1
#   linepattern_manual_work    a folder of the build's for the page made
#   linepattern_datadir, linepattern_docdir, linepattern_mandir
#                              GNUInstallDirs' folders, relative or absolute
#   linepattern_unitdir        the service unit's folder, relative or absolute

foreach(folder datadir docdir mandir unitdir)
  set(path "${linepattern_${folder}}")
  if(NOT IS_ABSOLUTE "${path}")
    set(path "${CMAKE_INSTALL_PREFIX}/${path}")
  endif()
  set(full_${folder} "${path}")
endforeach()

file(READ "${linepattern_manual_source}" page)
string(REPLACE "/usr/share/doc/linepattern/" "${full_docdir}/" page "${page}")
string(REPLACE "/usr/share/linepattern/" "${full_datadir}/linepattern/" page "${page}")
string(REPLACE "/lib/systemd/system/linepattern@" "${full_unitdir}/linepattern@" page "${page}")
file(MAKE_DIRECTORY "${linepattern_manual_work}")
file(WRITE "${linepattern_manual_work}/linepattern.1" "${page}")
execute_process(COMMAND gzip -9n -c "${linepattern_manual_work}/linepattern.1"
                OUTPUT_FILE "${linepattern_manual_work}/linepattern.1.gz"
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip could not compress the manual page: ${failed}")
endif()
file(INSTALL "${linepattern_manual_work}/linepattern.1.gz" DESTINATION "${full_mandir}/man1")
