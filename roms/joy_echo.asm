; SPDX-License-Identifier: GPL-3.0-or-later
; A 16 KB plain cartridge that reports the joystick ports as a program reads
; them: once per frame it reads PSG register 14 for port 1 and for port 2 and,
; whenever either byte changed, writes both in hexadecimal and a line feed to
; the printer data port.

        org     4000h

        db      "AB"            ; cartridge header: ID, INIT, nothing else
        dw      init
        ds      12, 0

init:   ld      de, 0FFFFh      ; bit 7 always reads 0: the first pair differs
loop:   ei
        halt                    ; once per frame
        di
        ld      a, 0Fh          ; port 1, pins 6 and 7 high so that the triggers read
        call    readport
        ld      b, a
        ld      a, 4Fh          ; port 2, the same
        call    readport
        ld      c, a
        ld      a, b
        cp      d
        jr      nz, changed
        ld      a, c
        cp      e
        jr      z, loop
changed:
        ld      d, b
        ld      e, c
        ld      a, b
        call    hex
        ld      a, ' '
        out     (91h), a
        ld      a, c
        call    hex
        ld      a, 10
        out     (91h), a
        jr      loop

; Writes A to register 15 and returns register 14.
readport:
        push    af
        ld      a, 15
        out     (0A0h), a
        pop     af
        out     (0A1h), a
        ld      a, 14
        out     (0A0h), a
        in      a, (0A2h)
        ret

HEXPORT equ     91h
        include "print_hex.asm"

        ds      8000h - $, 0FFh ; pad to 16 KB
