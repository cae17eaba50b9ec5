; SPDX-License-Identifier: GPL-3.0-or-later
; A 16 KB plain cartridge that talks to the debug device (ports 2Eh, 2Fh):
; a line of text in the stream mode, one byte in the line-per-byte mode
; with all four formats, then the exit request with status 7. A run that
; ignored the request would stay in the loop at the end.

DEBUG_MODE      equ     2Eh
DEBUG_DATA      equ     2Fh

        include "cartridge.inc"

        CARTRIDGE_HEADER init

init:   di
        ld      a, 63h          ; stream of text, no line feed at the change
        out     (DEBUG_MODE), a
        ld      hl, text
next:   ld      a, (hl)
        or      a
        jr      z, shown
        out     (DEBUG_DATA), a
        inc     hl
        jr      next
shown:  ld      a, 1Fh          ; a line per byte, every format
        out     (DEBUG_MODE), a
        ld      a, 41h
        out     (DEBUG_DATA), a
        ld      a, 30h          ; the exit request
        out     (DEBUG_MODE), a
        ld      a, 7
        out     (DEBUG_DATA), a
forever:
        jr      forever

text:   db      "TITLE", 0Ah, 0

        ds      8000h - $, 0FFh ; pad to 16 KB
