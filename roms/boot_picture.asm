; SPDX-License-Identifier: GPL-3.0-or-later
; A program a boot sector loads to 9000h: SCREEN 2 through the BIOS, then a
; picture of eight colour bands, each a third of the screen's pattern rows
; its own stripes, and it stays there.

CHGMOD  equ     005Fh
FILVRM  equ     0056h

        org     9000h

        ld      a, 2
        call    CHGMOD
        ld      hl, 0000h       ; patterns: alternate lines lit
        ld      bc, 1800h
        ld      a, 0F0h
        call    FILVRM
        ld      b, 8            ; colours: 8 bands of 300h bytes
        ld      hl, 2000h
        ld      a, 21h
band:   push    bc
        push    af
        push    hl
        ld      bc, 300h
        call    FILVRM
        pop     hl
        ld      de, 300h
        add     hl, de
        pop     af
        add     a, 11h
        pop     bc
        djnz    band
stay:   jr      stay
