// BREAKKEY.COM: installs the Ctrl+Pause key of break_key.S and stays
// resident (about 100 bytes beyond its PSP), for DOSBox 0.74, where Ctrl+Pause
// would otherwise pause and no key gives Ctrl-Break. Run once before
// KALVORIN.EXE; a second run finds it on interrupt 15h (the signature just
// before the handler) and installs nothing more. Exit code 0 either way.
//
// A .COM file (break_key.ld): DOS loads it at offset 100h of one segment that
// CS, DS, ES and SS all name, the PSP below it. The resident part (the
// handler and its data) comes first; this installer, its messages and
// everything after __resident_end are given back when it stays resident,
// and so is its copy of the environment; its standard handles are closed.
        .code16
        .section .text.break_key_start, "ax"
        .globl  break_key_start
break_key_start:
        jmp     install

        .section .text.break_key_install, "ax"
install:
        cld
        movw    $0x3515, %ax            // the vector of interrupt 15h, in ES:BX
        int     $0x21
        movw    %bx, %di
        subw    $8, %di
        movw    $break_key_signature, %si
        movw    $8, %cx
        repe cmpsb
        jne     1f
        movw    $message_already, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C00, %ax
        int     $0x21
1:      movw    %bx, break_key_previous
        movw    %es, break_key_previous + 2
        movw    $0x2515, %ax            // interrupt 15h to DS:DX
        movw    $break_key_handler, %dx
        int     $0x21
        movw    $message_installed, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    0x2C, %es               // the environment, given back
        movb    $0x49, %ah
        int     $0x21
        movw    $0, 0x2C
        // The standard handles closed: a resident program keeps its files
        // open, and a redirected output (BREAKKEY > FILE) would never be
        // completed.
        xorw    %bx, %bx
2:      movb    $0x3E, %ah
        int     $0x21
        incw    %bx
        cmpw    $5, %bx
        jb      2b
        movw    $__resident_paragraphs, %dx
        movw    $0x3100, %ax            // stay resident, exit code 0
        int     $0x21

        .section .rodata.break_key_install, "a"
message_installed:
        .ascii  "BREAKKEY: Ctrl+Pause now gives Ctrl-Break.\r\n$"
message_already:
        .ascii  "BREAKKEY: already installed; Ctrl+Pause gives Ctrl-Break.\r\n$"

        .section .note.GNU-stack, "", @progbits
