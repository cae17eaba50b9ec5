; SPDX-License-Identifier: GPL-3.0-or-later
; A 16 KB plain cartridge with a known bug, for the debugger's tests: after
; an intro of INTRO frames it waits for SPACE, then adds 15 points to a score
; kept in BCD at every frame, but the carry out of the low byte is lost after
; DAA (an OR A between the DAA and the ADC of the high byte), so that 90 + 15
; gives 05 instead of 105. Each new score goes to the debug device, high byte first, a line each.

DEBUG_MODE      equ     2Eh
DEBUG_DATA      equ     2Fh
PPI_B           equ     0A9h    ; the keyboard row's keys
PPI_C           equ     0AAh    ; bits 0-3: the keyboard row
INTRO           equ     150

score           equ     0C000h  ; low byte, high byte, in BCD
state           equ     0C002h  ; 0 in the intro, 1 waiting for SPACE, 2 playing
ticks           equ     0C003h

        include "cartridge.inc"

        CARTRIDGE_HEADER init

init:   di
        ld      sp, 0F000h
        xor     a
        ld      (score), a
        ld      (score + 1), a
        ld      (state), a
        ld      a, INTRO
        ld      (ticks), a
        ld      a, 11h          ; a line per byte, in hexadecimal
        out     (DEBUG_MODE), a
        ei
intro:  halt
        ld      hl, ticks
        dec     (hl)
        jr      nz, intro
        ld      a, 1
        ld      (state), a
wait:   halt                    ; until SPACE (row 8, bit 0) is down
        in      a, (PPI_C)
        and     0F0h
        or      8
        out     (PPI_C), a
        in      a, (PPI_B)
        bit     0, a
        jr      nz, wait
        ld      a, 2
        ld      (state), a
play:   halt
        call    add_points
        jr      play

add_points:
        ld      a, (score)
        add     a, 15h
        daa
        ld      (score), a
        or      a               ; the bug: the carry of DAA is lost here
        ld      a, (score + 1)
        adc     a, 0
        daa
        ld      (score + 1), a
        out     (DEBUG_DATA), a
        ld      a, (score)
        out     (DEBUG_DATA), a
        ret

        ds      8000h - $, 0FFh ; pad to 16 KB
