; SPDX-License-Identifier: GPL-3.0-or-later
; A 16 KB plain cartridge that echoes every key: its initialisation routine
; takes characters from the BIOS keyboard buffer (CHGET) and writes each one to
; the printer data port, forever.

CHGET   equ     009Fh           ; waits for a key and returns its character in A

        org     4000h

        db      "AB"            ; cartridge header: ID, INIT, nothing else
        dw      init
        ds      12, 0

init:   call    CHGET
        out     (91h), a
        jr      init

        ds      8000h - $, 0FFh ; pad to 16 KB
