# SPDX-License-Identifier: MIT
# Run by cpack once a package is made (CPACK_POST_BUILD_SCRIPTS): the
# ZIP's entries in the order of their names and dated SOURCE_DATE_EPOCH
# in UTC, as strip-nondeterminism leaves them. CPack adds the entries in
# the order the file system lists the staging folder, which differs from
# one file system to another, and writes their DOS times in local time.
foreach(package ${CPACK_PACKAGE_FILES})
  if(package MATCHES "[.]zip$")
    execute_process(COMMAND ${CPACK_LINEPATTERN_STRIP_NONDETERMINISM} --type zip
                            --timestamp $ENV{SOURCE_DATE_EPOCH} ${package}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
