/* BREAKKEY.COM: a DOS .COM file, the image of one segment from offset 100h
 * (DOS puts the PSP below it), with no header. The resident part first:
 * the jump to the installer, the handler and its data; then what is given
 * back once the installer has run.
 */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(break_key_start)

SECTIONS
{
    .com 0x100 : {
        KEEP(*(.text.break_key_start))
        KEEP(*(.text.break_key))
        KEEP(*(.data.break_key))
        . = ALIGN(16);
        __resident_end = .;
        *(.text.break_key_install)
        *(.rodata .rodata.*)
        *(.text .data .bss)
    }
    /* What stays: the PSP (100h bytes) and the resident part, in paragraphs. */
    __resident_paragraphs = (__resident_end + 15) / 16;

    /DISCARD/ : {
        *(.comment) *(.note*) *(.eh_frame*) *(.debug*) *(.gnu.*)
    }
}

ASSERT(break_key_start == 0x100, "the entry point must open the image")
ASSERT(SIZEOF(.com) < 0xFE00, "a .COM file holds less than 64 KiB")
