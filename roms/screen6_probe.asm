; SPDX-License-Identifier: GPL-3.0-or-later
; SCREEN 6 with R#7 = 02h: the left half of the picture is colour 0, which
; shows the backdrop, the right half holds stripes of colours 1, 2 and 3.
; The chip shows a 4-bit backdrop in this 4-colour screen as two: bits 3-2
; of R#7 on the even pixels (here colour 0), bits 1-0 on the odd ones
; (colour 2).

        include "probe.inc"

init:
        ld      hl, setup
        ld      de, picture
        jp      show_picture

setup:  db      0, 08h                  ; SCREEN 6
        db      1, 40h
        db      2, 1Fh
        db      7, 02h
        db      8, 0Ah                  ; sprites off
        db      9, 82h
        db      23, 0
        db      0FFh

; HMMV: the page in colour 0, then three stripes of 64 pixels from x 320.
HMMV    MACRO   dx, nx, clr
        dw      0, 0, dx, 0, nx, 212
        db      clr, 0, 0C0h
        ENDM
picture:
        HMMV    0, 0, 00h
        HMMV    320, 64, 01h
        HMMV    384, 64, 02h
        HMMV    448, 64, 03h
        db      0FFh

        PAD_CARTRIDGE
