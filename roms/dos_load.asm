; SPDX-License-Identifier: GPL-3.0-or-later
; A .COM program that reads BIG.DAT (100 KB) through the DOS in 16 KB
; pieces, with a line to the debug device before and after (each line tells
; the emulated time), and ends with code 0 when 102400 bytes came, else 1.

BDOS    equ     0005h
BUFFER  equ     8000h

        org     0100h

        ld      a, 11h          ; a line per byte, in hexadecimal, with the time
        out     (2Eh), a
        ld      a, 1
        out     (2Fh), a
        ld      de, name
        xor     a
        ld      c, 43h          ; open
        call    BDOS
        or      a
        jr      nz, wrong
        ld      a, b
        ld      (handle), a
piece:  ld      a, (handle)
        ld      b, a
        ld      de, BUFFER
        ld      hl, 4000h
        ld      c, 48h          ; read
        call    BDOS
        or      a
        jr      nz, done        ; the end of the file
        ld      de, (total)
        add     hl, de
        ld      (total), hl
        jr      nc, piece
        ld      hl, total + 2
        inc     (hl)
        jr      piece
done:   ld      a, 2
        out     (2Fh), a
        ld      hl, (total)     ; 102400 = 1 9000h
        ld      de, 9000h
        or      a
        sbc     hl, de
        jr      nz, wrong
        ld      a, (total + 2)
        cp      1
        jr      nz, wrong
        ld      b, 0
        jr      finish
wrong:  ld      b, 1
finish: ld      c, 62h
        call    BDOS
        jr      $

handle: db      0
total:  dw      0
        db      0
name:   db      "BIG.DAT", 0
