; SPDX-License-Identifier: GPL-3.0-or-later
; SCREEN 5 in colour 4 with a vertical line (columns 100-101) and a
; horizontal one (lines 100-101) in colour 15, the backdrop black, and R#18
; = 2Eh: the chip moves the picture 2 pixels right (low nibble Eh) and 2
; lines up (high nibble 2h).

        include "probe.inc"

init:
        ld      hl, setup
        ld      de, picture
        jp      show_picture

setup:  db      0, 06h                  ; SCREEN 5
        db      1, 40h
        db      2, 1Fh
        db      7, 01h
        db      8, 0Ah                  ; sprites off
        db      9, 82h
        db      18, 2Eh
        db      23, 0
        db      0FFh

HMMV    MACRO   dx, dy, nx, ny, clr
        dw      0, 0, dx, dy, nx, ny
        db      clr, 0, 0C0h
        ENDM
picture:
        HMMV    0, 0, 0, 212, 44h
        HMMV    100, 0, 2, 212, 0FFh
        HMMV    0, 100, 0, 2, 0FFh
        db      0FFh

        PAD_CARTRIDGE
