// SPDX-License-Identifier: MIT
/* The BSD exit statuses the program reports, for a C library (Windows')
   that does not ship <sysexits.h>: the same numbers as on Linux, so that
   scripts read one set of statuses everywhere. The Windows build puts
   this folder on the include path (cmake/windows.cmake), so that the
   program's sources include <sysexits.h> alike on every system. */
#pragma once

#define EX_OK 0
#define EX_USAGE 64
#define EX_DATAERR 65
#define EX_NOINPUT 66
#define EX_NOUSER 67
#define EX_NOHOST 68
#define EX_UNAVAILABLE 69
#define EX_SOFTWARE 70
#define EX_OSERR 71
#define EX_OSFILE 72
#define EX_CANTCREAT 73
#define EX_IOERR 74
#define EX_TEMPFAIL 75
#define EX_PROTOCOL 76
#define EX_NOPERM 77
#define EX_CONFIG 78
