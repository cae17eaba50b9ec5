; SPDX-License-Identifier: GPL-3.0-or-later
; An MSX2 cartridge that splits a SCREEN 5 picture into five bands with line
; interrupts, each with its own registers:
;   lines   0- 39  page 0, no scroll, backdrop 4, 8 x 8 sprites
;   lines  40- 79  vertical scroll 30, backdrop 6, 16 x 16 sprites
;   lines  80-119  page 1, backdrop 2, 16 x 16 sprites magnified
;   lines 120-159  colour 15 red instead of white, TP set, 16 x 16 sprites
;   lines 160-211  sprites off, TP clear, backdrop 13
; Page 0 holds horizontal stripes 8 lines high (colour 2 + (line / 8) mod
; 12), page 1 vertical stripes 16 pixels wide (colour 2 + (x / 16) mod 12);
; columns 0-31 are colour 0 on both pages, so that they show the backdrop
; (or palette colour 0 with TP). One sprite of colour 15 sits at X 100 in
; each band, 8 lines below the band's first line. The frame interrupt puts
; the first band's registers back.

        include "probe.inc"
        include "splits.inc"

init:
        ld      hl, setup
        call    write_registers
        ld      hl, palette
        call    set_palette
        ld      hl, pictures
        call    run_commands
        ld      ix, sprite_shape
        ld      bc, 32
        ld      hl, 7800h
        ld      e, 0
        call    copy_to_vram
        ld      hl, 7400h               ; colour 15 on every row of every sprite
        ld      bc, 512
        ld      d, 0Fh
        call    fill_vram
        ld      ix, sprite_attributes
        ld      bc, 24
        ld      hl, 7600h
        call    copy_to_vram
        jp      run_splits

; SCREEN 5 with line and frame interrupts, 212 lines, sprite tables at
; 7600h (attributes), 7400h (colours) and 7800h (shapes).
setup:  db      0, 16h
        db      1, 60h
        db      5, 0EFh
        db      11, 0
        db      6, 0Fh
        db      8, 08h
        db      9, 82h
        db      0FFh

; Sixteen colours that differ: colour 0 dark grey, 15 white.
palette:
        db      11h, 1, 00h, 0, 11h, 6, 33h, 7, 17h, 1, 27h, 3, 51h, 1, 27h, 6
        db      71h, 1, 73h, 3, 61h, 6, 64h, 6, 11h, 4, 65h, 2, 55h, 5, 77h, 7

; The register values of each band (run_splits); the line interrupt line is
; R#19 - R#23.
top_band:
        db      23, 0, 2, 1Fh, 7, 04h, 1, 60h, 8, 08h, 40h, 15, 77h, 7, 19, 40, 0FFh
splits:
        db      23, 30, 7, 06h, 1, 62h, 19, 80 + 30, 0FFh
        db      2, 3Fh, 7, 02h, 1, 63h, 19, 120 + 30, 0FFh
        db      40h, 15, 70h, 0, 8, 28h, 1, 62h, 19, 160 + 30, 0FFh
        db      8, 0Ah, 7, 0Dh, 0FFh

; Page 0: 27 horizontal stripes of 8 lines, then the colour 0 columns; page
; 1: 16 vertical stripes, then the columns. HMMV: DX, DY, NX, NY, CLR.
HMMV    MACRO   dx, dy, nx, ny, clr
        dw      0, 0, dx, dy, nx, ny
        db      clr, 0, 0C0h
        ENDM
pictures:
stripe  defl    0
        REPT    32
        HMMV    0, stripe * 8, 256, 8, (2 + stripe MOD 12) * 11h
stripe  defl    stripe + 1
        ENDM
        HMMV    0, 0, 32, 256, 00h
stripe  defl    0
        REPT    16
        HMMV    stripe * 16, 256, 16, 256, (2 + stripe MOD 12) * 11h
stripe  defl    stripe + 1
        ENDM
        HMMV    0, 256, 32, 256, 00h
        db      0FFh

; Sprite 0 is a 16 x 16 block with a notch in its top left corner: four rows
; of 8 on the first pattern, the rest solid.
sprite_shape:
        db      0Fh, 0Fh, 0Fh, 0Fh, 0FFh, 0FFh, 0FFh, 0FFh
        db      0FFh, 0FFh, 0FFh, 0FFh, 0FFh, 0FFh, 0FFh, 0FFh
        db      0FFh, 0FFh, 0FFh, 0FFh, 0FFh, 0FFh, 0FFh, 0FFh
        db      0FFh, 0FFh, 0FFh, 0FFh, 0FFh, 0FFh, 0FFh, 0FFh

; One sprite per band at X 100, its top 8 lines below the band's first line
; (Y is the line before, plus the band's vertical scroll); then the end.
sprite_attributes:
        db      8 - 1, 100, 0, 0
        db      48 - 1 + 30, 100, 0, 0
        db      88 - 1 + 30, 100, 0, 0
        db      128 - 1 + 30, 100, 0, 0
        db      168 - 1 + 30, 100, 0, 0
        db      216, 0, 0, 0

        PAD_CARTRIDGE
