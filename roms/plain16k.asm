; SPDX-License-Identifier: GPL-3.0-or-later
; A 16 KB plain cartridge: its initialisation routine writes the signature
; "TAVO" into RAM at C000h and then loops forever.

        org     4000h

        db      "AB"            ; cartridge header
        dw      init            ; INIT
        dw      0               ; STATEMENT
        dw      0               ; DEVICE
        dw      0               ; TEXT
        ds      6, 0            ; reserved

init:   ld      hl, signature
        ld      de, 0C000h
        ld      bc, 4
        ldir
forever:
        jr      forever

signature:
        db      "TAVO"

        ds      8000h - $, 0FFh ; pad to 16 KB
