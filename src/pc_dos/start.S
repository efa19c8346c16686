// Start-up of KALVORIN.EXE, the interrupt gates of the C++ code, and the
// Ctrl-Break handlers.
//
// The program is one segment ("tiny" layout): DOS loads the image right after
// the 32-byte header, at the segment that follows the PSP, and CS, DS, ES and
// SS all name that segment. The code is compiled as 32-bit code with operand
// and address size prefixes (g++ -m16), so its 32-bit offsets are offsets
// from that segment: code, data and stack all lie in its first 64 KiB, where
// SS:SP and the compiler's 32-bit ESP name the same bytes. Pointers to the
// display memory and to the heap block are 32-bit offsets from the segment
// too; they reach beyond 64 KiB, which a 386 allows in real mode only once
// the segment limits are raised to 4 GiB ("unreal" mode, set up below).
//
// Start-up, in order:
//   1. DS = ES = SS = CS, the stack at __stack_top, the direction flag clear;
//   2. in virtual-8086 mode (a memory manager or a multitasker runs DOS in a
//      protected-mode task, where segment limits cannot be raised): one line
//      on standard output and exit code 1, nothing changed;
//   3. without a floating-point unit (or with x87 instructions set to trap
//      for an emulator): one line and exit code 1;
//   4. the program's memory block shrunk to what the image, its zeroed data
//      and its stack need (interrupt 21h AH=4Ah), so that the heap has the
//      rest of conventional memory;
//   5. .bss zeroed: every global is zero before main;
//   6. x87: initialised, precision control 53 bits (IEEE double), round to
//      nearest, every exception masked;
//   7. unreal mode: DS, ES, FS and GS get 4 GiB limits;
//   8. the static constructors of .init_array, in order;
//   9. dos_main, which never returns.
        .code16
        .section .text.start, "ax"
        .globl  _start
_start:
        movw    %cs, %ax
        movw    %es, %bx                // ES is the PSP on entry
        movw    %ax, %ds
        movw    %ax, %es
        cli
        movw    %ax, %ss
        movl    $__stack_top, %esp
        sti
        cld
        xorl    %ebp, %ebp
        movw    %bx, dos_psp_segment

        // Virtual-8086 mode: the machine status word's PE bit reads 1 while
        // this code thinks it is in real mode.
        smsw    %ax
        testb   $1, %al
        jz      1f
        movw    $message_v86, %dx
        jmp     fail
1:
        // The machine status word's EM bit: the system asks for x87
        // instructions to trap (it found no unit, or emulates one). They
        // would trap into a handler that returns to them again and again.
        testb   $4, %al
        jnz     2f
        // A floating-point unit answers FNINIT with a zero status word and
        // the control word 037Fh; without one the stores write nothing.
        fninit
        movw    $0x5A5A, fpu_probe
        fnstsw  fpu_probe
        cmpw    $0, fpu_probe
        jne     2f
        fnstcw  fpu_probe
        movw    fpu_probe, %ax
        andw    $0x103F, %ax
        cmpw    $0x003F, %ax
        je      3f
2:      movw    $message_fpu, %dx
        jmp     fail
3:
        // Keep only the PSP, the image, .bss and the stack.
        movw    dos_psp_segment, %es
        movw    $__program_paragraphs, %bx
        movb    $0x4A, %ah
        int     $0x21
        movw    %ds, %ax
        movw    %ax, %es
        jnc     4f
        movw    $message_memory, %dx
        jmp     fail
4:
        // Every global zero before main.
        movl    $__bss_start, %edi
        movl    $__bss_end, %ecx
        subl    %edi, %ecx
        xorl    %eax, %eax
        addr32 rep stosb

        // Double precision for every x87 operation.
        fldcw   fpu_control

#ifndef KALVORIN_DOS_NO_UNREAL
        call    enter_unreal_mode
#endif

        // Static constructors.
        movl    $__init_array_start, %esi
5:      cmpl    $__init_array_end, %esi
        jae     6f
        pushl   %esi
        calll   *(%esi)
        popl    %esi
        addl    $4, %esi
        jmp     5b
6:
        calll   dos_main
        // dos_main ends the program itself; should it ever return, end here.
        movw    $0x4C01, %ax
        int     $0x21

// Writes the '$'-terminated line at DS:DX on standard output and ends the
// program with exit code 1.
fail:
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21

// Unreal mode: a moment in protected mode loads DS, ES, FS and GS from a
// descriptor with base 0 and a 4 GiB limit; back in real mode each is loaded
// with its real-mode value again, which sets the base and keeps the limit.
// Interrupts are off meanwhile. CS keeps its real-mode descriptor throughout.
enter_unreal_mode:
        pushfw
        cli
        movw    %cs, %ax
        movzwl  %ax, %eax
        shll    $4, %eax
        addl    $gdt, %eax
        movl    %eax, gdt_register + 2
        lgdtl   gdt_register
        movw    %ds, %dx
        movl    %cr0, %eax
        orb     $1, %al
        movl    %eax, %cr0
        jmp     1f                      // flush the prefetch queue
1:      movw    $8, %bx
        movw    %bx, %ds
        movw    %bx, %es
        movw    %bx, %fs
        movw    %bx, %gs
        andb    $0xFE, %al
        movl    %eax, %cr0
        jmp     2f
2:      movw    %dx, %ds
        movw    %dx, %es
        xorw    %bx, %bx
        movw    %bx, %fs
        movw    %bx, %gs
        popfw
        ret

// --- Gates to the BIOS and DOS for the C++ code -----------------------------------
//
// void dos_int10(Registers*), dos_int16, dos_int21 (cdecl, 32-bit): load AX,
// BX, CX, DX, SI, DI, DS and ES from the record, raise the interrupt, and
// store the registers and the flags back. Every other register, including
// the upper halves of the 32-bit ones, is kept: BIOS code may not keep them.
// The record (pc_dos/dos.h): ax bx cx dx si di ds es flags, 16 bits each.
        .macro  GATE name, vector
        .section .text.\name, "ax"
        .globl  \name
\name:
        pushal
        pushw   %ds
        pushw   %es
        movl    40(%esp), %ebp          // the record: after return address, pushal, DS, ES
        pushl   %ebp
        movw    0(%ebp), %ax
        movw    2(%ebp), %bx
        movw    4(%ebp), %cx
        movw    6(%ebp), %dx
        movw    8(%ebp), %si
        movw    10(%ebp), %di
        movw    14(%ebp), %es
        movw    12(%ebp), %ds
        int     $\vector
        pushfw
        pushw   %ds
        movl    4(%esp), %ebp           // the record again; SS is ours
        movw    %ax, %ss:0(%ebp)
        movw    %bx, %ss:2(%ebp)
        movw    %cx, %ss:4(%ebp)
        movw    %dx, %ss:6(%ebp)
        movw    %si, %ss:8(%ebp)
        movw    %di, %ss:10(%ebp)
        popw    %ss:12(%ebp)
        movw    %es, %ss:14(%ebp)
        popw    %ss:16(%ebp)
        popl    %ebp
        popw    %es
        popw    %ds
        popal
        retl
        .endm

        GATE    dos_int10, 0x10
        GATE    dos_int16, 0x16
        GATE    dos_int21, 0x21

// --- Ctrl-Break ------------------------------------------------------------------------
//
// Interrupt 1Bh (the BIOS on Ctrl-Break) and 23h (DOS on Ctrl-C or
// Ctrl-Break seen during one of its calls): set the flag the console
// examines, and return. From 23h an IRET tells DOS to carry on.
        .section .text.dos_break_handler, "ax"
        .globl  dos_break_handler
dos_break_handler:
        movb    $1, %cs:dos_break_flag
        iret

        .section .data.start, "aw"
        .globl  dos_break_flag
dos_break_flag:
        .byte   0
        .balign 2
        .globl  dos_psp_segment
dos_psp_segment:
        .word   0
fpu_probe:
        .word   0
// Precision control 10b (53 bits), rounding to nearest, all exceptions masked.
fpu_control:
        .word   0x027F
        .balign 8
gdt:
        .quad   0
        // Data, base 0, limit FFFFFh pages (4 GiB), present, writable.
        .word   0xFFFF, 0x0000
        .byte   0x00, 0x92, 0x8F, 0x00
gdt_register:
        .word   15
        .long   0

        .section .rodata.start, "a"
message_v86:
        .ascii  "KALVORIN needs real mode: the processor runs DOS in virtual-8086 mode (memory manager or multitasker).\r\n$"
message_fpu:
        .ascii  "KALVORIN needs a floating-point unit (387 or later).\r\n$"
message_memory:
        .ascii  "KALVORIN: DOS cannot resize the program's memory block.\r\n$"

        .section .note.GNU-stack, "", @progbits
