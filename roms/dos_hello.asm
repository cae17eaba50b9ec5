; SPDX-License-Identifier: GPL-3.0-or-later
; A .COM program for the disk system's shell: a line through function 09h,
; then the end through function 62h with the termination code 42.

BDOS    equ     0005h

        org     0100h

        ld      de, text
        ld      c, 09h
        call    BDOS
        ld      b, 42
        ld      c, 62h
        call    BDOS
        jr      $               ; never reached

text:   db      "Hello from HELLO.COM", 0Dh, 0Ah, "$"
