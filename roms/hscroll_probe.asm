; SPDX-License-Identifier: GPL-3.0-or-later
; The V9958's horizontal scroll on an MSX2+, split at a line interrupt.
; SCREEN 5: page 0 holds 32 stripes of 8 dots in colours 2 + (stripe mod
; 14), page 1 (8000h) the same shifted by 7 colours. Lines 0-99 scroll by
; R#26 = 2, R#27 = 3 (13 dots left; 3 columns of border); lines 100-211 by
; R#26 = 30 over two pages (SP2: 240 dots left, so page 1 shows from column
; 16) with the 8 leftmost dots masked (MSK). The border is colour 0.

        include "probe.inc"
        include "splits.inc"

init:
        ld      hl, setup
        call    write_registers
        ld      hl, stripes
        call    run_commands
        jp      run_splits

setup:  db      0, 16h                  ; SCREEN 5, line interrupts
        db      1, 60h
        db      2, 1Fh
        db      7, 00h
        db      8, 0Ah                  ; sprites off
        db      9, 82h
        db      23, 0
        db      0FFh

top_band:
        db      25, 00h, 26, 2, 27, 3, 19, 100, 0FFh
splits:
        db      25, 03h, 26, 30, 27, 0, 0FFh

; HMMV of one stripe: 8 dots from DX, every line of page 0 or 1.
STRIPE  MACRO   dx, dy, colour
        dw      0, 0, dx, dy, 8, 212
        db      colour * 11h, 0, 0C0h
        ENDM
stripes:
s       defl    0
        REPT    32
        STRIPE  s * 8, 0, 2 + s MOD 14
        STRIPE  s * 8, 256, 2 + (s + 7) MOD 14
s       defl    s + 1
        ENDM
        db      0FFh

        PAD_CARTRIDGE
