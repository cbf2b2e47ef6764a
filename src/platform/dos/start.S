/* SPDX-License-Identifier: MIT */
# The entry of LINEPAT.COM. DOS loads it at offset 100h of one segment
# (CS = DS = ES = SS), with SP near the segment's top.
        .code16
        .section .text.start, "ax", @progbits
        .globl  _start
_start:
        cld
        # The compiled code addresses its stack through ESP: the top half
        # must be clear.
        movzwl  %sp, %esp
        xorl    %ebp, %ebp
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        calll   dos_main
        movw    $0x4C00, %ax            # not reached: dos_main ends the process
        int     $0x21
