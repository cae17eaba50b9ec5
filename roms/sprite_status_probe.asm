; SPDX-License-Identifier: GPL-3.0-or-later
; Reads back what the video chip reports of its sprites in S#0. Assembled
; for sprite mode 1 (MODE=1: SCREEN 2, five sprites on one line) or sprite
; mode 2 (MODE=2: SCREEN 5, nine sprites on one line). Sprites 0 and 1
; overlap; in sprite mode 2 their attribute byte 3 is 0 and their colours
; come from the colour table, as programs leave them. With the interrupts
; off the program waits for a whole frame, then reads S#0 three times and
; writes the three values to the printer port. In SCREEN 5 the first value
; is also shown: eight blocks of 16 x 16 pixels from line 100, bit 7 on the
; left, colour 15 for a 1 and colour 2 for a 0.

        include "probe.inc"

        IF      MODE = 1
ON_LINE equ     5
R0      equ     02h                     ; SCREEN 2
ATTRIBUTES equ  1B00h
PATTERNS equ    3800h
R5      equ     36h
R6      equ     07h
TERMINATOR equ  208
PICTURE_BYTES equ 3800h                 ; patterns, names and colours: all 0
R9      equ     00h                     ; 192 lines
        ELSE
ON_LINE equ     9
R0      equ     06h                     ; SCREEN 5
ATTRIBUTES equ  7600h
PATTERNS equ    7800h
R5      equ     0EFh
R6      equ     0Fh
TERMINATOR equ  216
PICTURE_BYTES equ 7400h                 ; every line in colour 0
R9      equ     80h                     ; 212 lines
        ENDIF

init:
        ld      hl, setup
        call    write_registers
        ld      hl, 0                   ; the picture shows only the backdrop
        ld      e, 0
        ld      bc, PICTURE_BYTES
        ld      d, 0
        call    fill_vram
        ld      hl, PATTERNS            ; pattern 0: a solid 8 x 8 block
        ld      e, 0
        ld      bc, 8
        ld      d, 0FFh
        call    fill_vram
        IF      MODE = 2
        ld      hl, ATTRIBUTES - 200h   ; colour 15 on every row, no CC, IC or EC
        ld      bc, 512
        ld      d, 0Fh
        call    fill_vram
        ENDIF
        ld      ix, attributes
        ld      hl, ATTRIBUTES
        ld      bc, 4 * ON_LINE + 4
        call    copy_to_vram
        xor     a                       ; from here a whole frame
        call    read_status
wait_frame:
        xor     a
        call    read_status
        rlca
        jr      nc, wait_frame
        rrca
        ld      c, a
        out     (PRINTER), a
        push    bc
        xor     a
        call    read_status
        out     (PRINTER), a
        xor     a
        call    read_status
        out     (PRINTER), a
        pop     bc
        IF      MODE = 2
        call    show_bits
        ENDIF
forever:
        jr      forever

        IF      MODE = 2
; The bits of C as blocks, bit 7 first: HMMV of 16 x 16 at (16 k, 100), the
; command copied to RAM with its DX and colour filled in.
BLOCK   equ     0C300h
show_bits:
        ld      b, 8
        ld      d, 0
show_next:
        push    bc
        push    de
        ld      hl, block_template
        ld      de, BLOCK
        ld      bc, 15
        ldir
        pop     de
        pop     bc
        ld      a, d
        ld      (BLOCK + 4), a
        ld      a, 22h
        rlc     c
        jr      nc, show_zero
        ld      a, 0FFh
show_zero:
        ld      (BLOCK + 12), a
        push    bc
        push    de
        ld      hl, BLOCK
        call    run_command
        pop     de
        pop     bc
        ld      a, d
        add     a, 16
        ld      d, a
        djnz    show_next
        ret

block_template:
        dw      0, 0, 0, 100, 16, 16
        db      0, 0, 0C0h
        ENDIF

setup:  db      0, R0
        db      1, 40h
        db      2, 06h
        db      3, 0FFh
        db      4, 03h
        db      5, R5
        db      6, R6
        db      7, 04h
        db      8, 08h
        db      9, R9
        db      11, 0
        db      0FFh

; ON_LINE sprites at Y 50, sprites 0 and 1 four pixels apart, the others
; 16 apart; then the end of the list.
attributes:
        IF      MODE = 1
        db      50, 20, 0, 15
        db      50, 24, 0, 15
        ELSE
        db      50, 20, 0, 0
        db      50, 24, 0, 0
        ENDIF
sprite  defl    2
        REPT    ON_LINE - 2
        IF      MODE = 1
        db      50, sprite * 16 + 40, 0, 15
        ELSE
        db      50, sprite * 16 + 40, 0, 0
        ENDIF
sprite  defl    sprite + 1
        ENDM
        db      TERMINATOR, 0, 0, 0

        PAD_CARTRIDGE
