; SPDX-License-Identifier: GPL-3.0-or-later
; A 16 KB plain cartridge that sends a line of text to the printer port (91h)
; once and then loops forever. The text starts with an escape sequence, as a
; hostile program's would.

        org     4000h

        db      "AB"            ; cartridge header
        dw      init
        ds      12, 0

PRINTER_DATA    equ     91h

init:   ld      hl, text
next:   ld      a, (hl)
        or      a
        jr      z, forever
        out     (PRINTER_DATA), a
        inc     hl
        jr      next
forever:
        jr      forever

text:   db      1Bh, "[2J", "echo printed by the cartridge", 0Dh, 0Ah, 0

        ds      8000h - $, 0FFh ; pad to 16 KB
