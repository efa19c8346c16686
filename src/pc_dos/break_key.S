// Ctrl+Pause as a PC BIOS gives it, for DOSBox 0.74, whose keyboard BIOS
// takes Ctrl+Pause for Pause (it holds the machine until the next key) and
// has no other key for Ctrl-Break. The resident part of BREAKKEY.COM
// (break_key_main.S), and of the DOS tests' PROBE /K.
//
// It sits on interrupt 15h, function 4Fh (the keyboard intercept the BIOS
// calls with every scan code). The Pause key sends E1h 1Dh 45h when pressed
// and E1h 9Dh C5h when released. A sequence that begins with a Ctrl key held
// is taken away from the BIOS, and its press does what the BIOS of a 101-key
// keyboard does on Ctrl+Break: the keyboard buffer emptied, the word 0000h
// put in it, the break flag (40h:71h bit 7) set, interrupt 1Bh called.
// Pause without Ctrl goes on to the BIOS and pauses as before. A real PC's
// keyboard sends E0h 46h for Ctrl+Pause, which this leaves alone: there the
// BIOS gives Ctrl-Break itself.
//
// After the break, a near call of break_key_after_break when it is not
// zero (the tests' PROBE /K /T types keys ahead there).
        .code16
        .section .text.break_key, "ax"
        .globl  break_key_signature, break_key_handler
break_key_signature:                    // just before the handler: found through the vector
        .ascii  "BRKKEY1\0"
break_key_handler:
        cmpb    $0x4F, %ah
        jne     chain
        cmpb    $0, %cs:pause_bytes_left
        jne     in_pause
        cmpb    $0xE1, %al
        jne     chain
        pushw   %ds
        pushw   $0x40
        popw    %ds
        testb   $0x04, 0x17             // a Ctrl key is held
        popw    %ds
        jz      chain                   // Pause alone: the BIOS's
        movb    $2, %cs:pause_bytes_left
        jmp     taken
in_pause:
        decb    %cs:pause_bytes_left
        jz      taken                   // the last byte, 45h or C5h
        cmpb    $0x1D, %al              // pressed, not released
        jne     taken
        pushw   %ds
        pushw   %bx
        pushw   $0x40
        popw    %ds
        movw    0x1A, %bx               // head = tail: empty
        movw    $0, (%bx)
        addw    $2, %bx
        cmpw    0x82, %bx
        jb      1f
        movw    0x80, %bx
1:      movw    %bx, 0x1C               // the word 0000h at the head, then the tail
        orb     $0x80, 0x71
        popw    %bx
        popw    %ds
        int     $0x1B
        cmpw    $0, %cs:break_key_after_break
        je      taken
        call    *%cs:break_key_after_break
taken:
        clc                             // the BIOS ignores the scan code
        lret    $2
chain:
        ljmp    *%cs:break_key_previous

        .section .data.break_key, "aw"
        .globl  break_key_previous, break_key_after_break
        .balign 4
break_key_previous:                     // the vector found at installation
        .long   0
break_key_after_break:
        .word   0
pause_bytes_left:
        .byte   0

        .section .note.GNU-stack, "", @progbits
