# SPDX-License-Identifier: MIT
# How the DOS build compiles: 16-bit real mode for an 80386 or later,
# freestanding (no library, no exceptions, no RTTI), small. The DOS build
# and the driver's freestanding check both use exactly these; its
# warnings are errors as the project's are (LINEPATTERN_WERROR).
set(LINEPATTERN_DOS_FLAGS
    -std=c++20 -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic
    -nostdlib -Os -fno-math-errno -fno-asynchronous-unwind-tables -fno-stack-protector
    -Wall -Wextra)
if(LINEPATTERN_WERROR)
  list(APPEND LINEPATTERN_DOS_FLAGS -Werror)
endif()
