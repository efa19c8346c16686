// Ctrl+Pause as a PC BIOS gives it, for DOSBox 0.74, whose keyboard BIOS
// takes Ctrl+Pause for Pause (it holds the machine until the next key) and
// has no other key for Ctrl-Break.
//
// PROBE /K installs this on interrupt 15h, function 4Fh (the keyboard
// intercept the BIOS calls with every scan code) and stays resident. The
// Pause key sends E1h 1Dh 45h when pressed and E1h 9Dh C5h when released;
// both sequences are taken away from the BIOS. When the press comes with a
// Ctrl key held, this does what the BIOS of a 101-key keyboard does on
// Ctrl+Break: the keyboard buffer emptied, the word 0000h put in it, the
// break flag (40h:71h bit 7) set, interrupt 1Bh called.
//
// PROBE /K /T installs it with keys typed ahead: straight after the break,
// the words of "dir" and Enter go into the buffer behind the 0000h, as keys
// typed before the program has looked at the keyboard again. The program
// must take them away with the rest of the buffer; left there, they would
// be the next program's or the shell's.
        .code16
        .section .text.break_key, "ax"
        .globl  break_key_handler
break_key_handler:
        cmpb    $0x4F, %ah
        jne     chain
        cmpb    $0, %cs:pause_bytes_left
        jne     in_pause
        cmpb    $0xE1, %al
        jne     chain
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
        testb   $0x04, 0x17             // a Ctrl key is held
        jz      1f
        movw    0x1A, %bx               // head = tail: empty
        movw    $0, (%bx)
        addw    $2, %bx
        cmpw    0x82, %bx
        jb      2f
        movw    0x80, %bx
2:      movw    %bx, 0x1C               // the word 0000h at the head, then the tail
        orb     $0x80, 0x71
        popw    %bx
        popw    %ds
        int     $0x1B
        cmpb    $0, %cs:break_key_type_ahead
        je      taken
        call    type_ahead
        jmp     taken
1:      popw    %bx
        popw    %ds
taken:
        clc                             // the BIOS ignores the scan code
        lret    $2
chain:
        ljmp    *%cs:break_key_previous

// The words of type_ahead_words into the buffer at its tail, as the BIOS
// stores a keystroke: the tail moves on by a word, from the buffer's end
// (40h:82h) back to its start (40h:80h); a word that would make the tail
// reach the head finds the buffer full.
type_ahead:
        pushw   %ds
        pushw   %ax
        pushw   %bx
        pushw   %si
        pushw   %di
        pushw   $0x40
        popw    %ds
        xorw    %si, %si
3:      movw    %cs:type_ahead_words(%si), %ax
        testw   %ax, %ax
        jz      5f
        movw    0x1C, %di               // the word goes at the tail
        leaw    2(%di), %bx
        cmpw    0x82, %bx
        jb      4f
        movw    0x80, %bx
4:      cmpw    0x1A, %bx
        je      5f                      // full
        movw    %ax, (%di)
        movw    %bx, 0x1C
        addw    $2, %si
        jmp     3b
5:      popw    %di
        popw    %si
        popw    %bx
        popw    %ax
        popw    %ds
        ret

        .section .data.break_key, "aw"
        .globl  break_key_previous
        .balign 4
break_key_previous:
        .long   0
pause_bytes_left:
        .byte   0
        .globl  break_key_type_ahead
break_key_type_ahead:                   // 1: keys typed ahead after the break
        .byte   0
        .balign 2
type_ahead_words:                       // d, i, r, Enter
        .word   0x2064, 0x1769, 0x1372, 0x1C0D, 0

        .section .note.GNU-stack, "", @progbits
