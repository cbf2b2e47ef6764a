# SPDX-License-Identifier: MIT
# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE): the release's
# date for every time the package records, unless the environment names
# one. cpack's strip and its archive writer both take SOURCE_DATE_EPOCH.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_LINEPATTERN_RELEASE_TIME})
endif()
