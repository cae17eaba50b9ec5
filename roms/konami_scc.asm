; SPDX-License-Identifier: GPL-3.0-or-later
; One 8 KB bank of a 128 KB Konami MegaROM with SCC (16 banks), assembled once
; per bank with BANK = 0..15 and joined in order.
;
; Bank 0 sits at 4000h-5FFFh and is never switched. Its initialisation routine
; selects banks 1 to 15 in turn at 6000h-7FFFh by writing the bank number to
; 7000h (the Konami SCC bank register of that window) and calls each bank's
; code at 6000h. Bank n's code writes the mark 40h + n at C010h + n, so after a
; full run C010h-C01Fh hold "@ABCDEFGHIJKLMNO" (bank 0 writes its own mark last).
; Finally bank 1 is selected again, "DONE" is written at C020h and the routine
; loops forever.

MARKS   equ     0C010h
DONEAT  equ     0C020h
BANKREG equ     7000h           ; selects the bank shown at 6000h-7FFFh

        if      BANK = 0

        org     4000h
        db      "AB"
        dw      init
        dw      0, 0, 0
        ds      6, 0

init:   ld      b, 1
next:   ld      a, b
        ld      (BANKREG), a
        push    bc
        call    6000h
        pop     bc
        inc     b
        ld      a, b
        cp      16
        jr      nz, next
        ld      a, 40h
        ld      (MARKS), a
        ld      a, 1
        ld      (BANKREG), a
        ld      hl, done
        ld      de, DONEAT
        ld      bc, 4
        ldir
forever:
        jr      forever

done:   db      "DONE"

        ds      6000h - $, 0FFh

        else

        org     6000h
        ld      a, 40h + BANK
        ld      (MARKS + BANK), a
        ret

        ds      8000h - $, 0FFh

        endif
