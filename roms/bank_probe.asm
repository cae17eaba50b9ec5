; SPDX-License-Identifier: GPL-3.0-or-later
; The first bank of a MegaROM that reads back every bank through the mapper
; (pasmo -E BANKSIZE=8 for ASCII/8kB, 16 for ASCII/16kB). The test that uses
; it builds the rest of the image: every bank holds its own number as a word
; at offset TAG, this bank included.
;
; The code stays at 4000h and shows its own slot at 8000h too. For each bank register value from 0 to 255 it
; selects that value for the bank at 8000h (7000h is that register for both
; mapper types), reads the word at 8000h + TAG and writes it in hexadecimal,
; with a line feed, to the printer data port. "END" and a line feed follow,
; then it loops forever.

TAG     equ     1FF0h           ; inside the first 8 KB of every bank
BANKREG equ     7000h           ; selects the bank shown from 8000h
PRINTER equ     91h

        org     4000h

        db      "AB"            ; cartridge header: ID, INIT, nothing else
        dw      init
        ds      12, 0

init:   di
        in      a, (0A8h)       ; page 2 shows the slot of page 1: this cartridge
        ld      c, a
        and     0Ch
        add     a, a
        add     a, a
        ld      b, a
        ld      a, c
        and     0CFh
        or      b
        out     (0A8h), a
        ld      b, 0            ; 256 values: B wraps back to 0
next:   ld      a, b
        ld      (BANKREG), a
        ld      hl, (8000h + TAG)
        ld      a, h
        call    hex
        ld      a, l
        call    hex
        ld      a, 10
        out     (PRINTER), a
        inc     b
        jr      nz, next
        ld      hl, done
text:   ld      a, (hl)
        or      a
        jr      z, forever
        out     (PRINTER), a
        inc     hl
        jr      text
forever:
        jr      forever

HEXPORT equ     91h
        include "print_hex.asm"

done:   db      "END", 10, 0

        ds      4000h + TAG - $, 0FFh
        dw      0               ; this bank's number, set by the test
        ds      4000h + BANKSIZE * 400h - $, 0FFh
