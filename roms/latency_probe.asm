; SPDX-License-Identifier: GPL-3.0-or-later
; A 16 KB plain cartridge that shows at once whether a key is down, for
; measuring the delay from a key press to the picture: the display is blanked,
; so the whole screen is the backdrop colour; at the start of every frame
; (the VDP's frame flag, polled with the interrupts off) it reads every
; keyboard row and makes the backdrop white while any key is down, black
; otherwise.

VDP_CONTROL     equ     99h
PPI_ROWS        equ     0A9h            ; the selected keyboard row
PPI_C           equ     0AAh            ; low nibble: the row to select
ROWS            equ     11
WHITE           equ     15
BLACK           equ     1

        org     4000h

        db      "AB"                    ; cartridge header: ID, INIT, nothing else
        dw      init
        ds      12, 0

init:   di
        ld      a, 0                    ; R#15 := 0: status reads give S#0
        ld      b, 8Fh
        call    set_register
        ld      a, 80h                  ; R#1: display blanked, no frame interrupt
        ld      b, 81h
        call    set_register

frame:  in      a, (VDP_CONTROL)        ; S#0; bit 7 is the frame flag, cleared by the read
        rlca
        jr      nc, frame
        ld      h, 0FFh                 ; the AND of every row: a 0 bit is a key down
        ld      l, 0
row:    in      a, (PPI_C)
        and     0F0h
        or      l
        out     (PPI_C), a
        in      a, (PPI_ROWS)
        and     h
        ld      h, a
        inc     l
        ld      a, l
        cp      ROWS
        jr      nz, row
        ld      a, h
        inc     a                       ; zero when every bit was 1
        ld      a, BLACK
        jr      z, show
        ld      a, WHITE
show:   ld      b, 87h                  ; R#7: the backdrop colour
        call    set_register
        jr      frame

; R#(B - 80h) := A.
set_register:
        out     (VDP_CONTROL), a
        ld      a, b
        out     (VDP_CONTROL), a
        ret

        ds      8000h - $, 0FFh         ; pad to 16 KB
