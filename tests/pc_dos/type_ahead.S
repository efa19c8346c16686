// PROBE /K /T: keys typed ahead after the break of break_key.S (which calls
// break_key_type_ahead through break_key_after_break): straight after the
// break, the words of "dir" and Enter go into the buffer behind the 0000h,
// as keys typed before the program has looked at the keyboard again. The
// program must take them away with the rest of the buffer; left there, they
// would be the next program's or the shell's.
//
// The words go in at the buffer's tail, as the BIOS stores a keystroke: the
// tail moves on by a word, from the buffer's end (40h:82h) back to its start
// (40h:80h); a word that would make the tail reach the head finds the buffer
// full.
        .code16
        .section .text.break_key, "ax"
        .globl  break_key_type_ahead
break_key_type_ahead:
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
        .balign 2
type_ahead_words:                       // d, i, r, Enter
        .word   0x2064, 0x1769, 0x1372, 0x1C0D, 0

        .section .note.GNU-stack, "", @progbits
