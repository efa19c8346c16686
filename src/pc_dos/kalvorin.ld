/* KALVORIN.EXE: a DOS MZ executable of one segment.
 *
 * The file is a 32-byte MZ header followed by the image: code, read-only data
 * and data, linked at offset 0 of the segment DOS loads the image at (the one
 * after the PSP). .bss and the stack follow the image in memory and are not
 * in the file; the header asks DOS for them (minimum allocation), and start-up
 * gives back everything beyond them. Image, .bss and stack share the first
 * 64 KiB of the segment. No relocations: the code finds its segment in CS.
 */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_BYTES = 8192;

SECTIONS
{
    .text 0 : AT(32) {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
    }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    .data : {
        *(.data .data.*)
        . = ALIGN(16);
    }
    __image_end = .;

    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(16);
        __bss_end = .;
    }
    .stack (NOLOAD) : {
        . += STACK_BYTES;
        __stack_top = .;
    }
    __memory_end = .;

    /* What DOS must give the program beyond the image, and what it keeps:
     * the PSP (16 paragraphs), the image, .bss and the stack. */
    __file_bytes = 32 + __image_end;
    __program_paragraphs = 16 + (__memory_end + 15) / 16;

    .header 0x10000 : AT(0) {
        SHORT(0x5A4D)                                   /* "MZ" */
        SHORT(__file_bytes % 512)                       /* bytes in the last page */
        SHORT((__file_bytes + 511) / 512)               /* 512-byte pages */
        SHORT(0)                                        /* relocations */
        SHORT(2)                                        /* header paragraphs */
        SHORT((__memory_end - __image_end + 15) / 16)   /* minimum allocation */
        SHORT(0xFFFF)                                   /* maximum allocation */
        SHORT(0)                                        /* SS, from the load segment */
        SHORT(__stack_top)                              /* SP */
        SHORT(0)                                        /* checksum */
        SHORT(_start)                                   /* IP */
        SHORT(0)                                        /* CS, from the load segment */
        SHORT(28)                                       /* relocation table */
        SHORT(0)                                        /* overlay */
        LONG(0)                                         /* padding to 32 bytes */
    }

    /DISCARD/ : {
        *(.comment) *(.note*) *(.eh_frame*) *(.debug*) *(.gnu.*)
    }
}

ASSERT(__stack_top <= 0xFFF0, "the image, .bss and the stack do not fit one 64 KiB segment")
ASSERT(SIZEOF(.header) == 32, "the MZ header is not 32 bytes")
ASSERT(_start == 0, "the entry point must open the image")
