/* SPDX-License-Identifier: MIT */
/* LINEPAT.COM: a flat binary placed at offset 100h, after the PSP. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)
SECTIONS
{
    . = 0x100;
    .text : { *(.text.start) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.*) *(COMMON) __bss_end = .; }
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}
ASSERT(SIZEOF(.init_array) == 0, "nothing in the program may need a constructor at start-up")
ASSERT(__bss_end < 0xF000, "the program and its data leave too little room for the stack")
