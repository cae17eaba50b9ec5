; SPDX-License-Identifier: GPL-3.0-or-later
; Sixteen colour bars in SCREEN 2: colour k fills columns 16k to 16k + 15 on
; every line (colour 0 shows the backdrop, black). Then palette entry 15 is
; written black through port 9Ah: a V9938 takes it, a TMS9918 has no palette
; port and keeps its white.

        include "probe.inc"

init:
        ld      hl, setup
        call    write_registers
        ld      hl, 0                   ; every pattern solid
        ld      e, 0
        ld      bc, 1800h
        ld      d, 0FFh
        call    fill_vram
        ld      hl, 2000h               ; pattern n in colour n / 2 on the
        call    vram_write_address      ; backdrop, in all three thirds
        ld      b, 0                    ; 768 patterns of 8 bytes
        ld      d, 3
colours_third:
        ld      c, 0
colours_pattern:
        ld      a, c
        add     a, a
        add     a, a
        add     a, a
        and     0F0h
        push    bc
        ld      b, 8
colours_row:
        out     (VDP_DATA), a
        djnz    colours_row
        pop     bc
        inc     c
        jr      nz, colours_pattern
        dec     d
        jr      nz, colours_third
        ld      hl, 1800h               ; names: the column number, 32 a row
        call    vram_write_address
        ld      d, 24
names_row:
        xor     a
names:  out     (VDP_DATA), a
        inc     a
        cp      32
        jr      nz, names
        dec     d
        jr      nz, names_row
        ld      a, 15                   ; palette entry 15 := black
        ld      b, 16
        call    set_register
        xor     a
        out     (VDP_PALETTE), a
        out     (VDP_PALETTE), a
forever:
        jr      forever

setup:  db      0, 02h                  ; SCREEN 2
        db      1, 40h
        db      2, 06h                  ; names at 1800h
        db      3, 0FFh                 ; colours at 2000h
        db      4, 03h                  ; patterns at 0
        db      5, 36h
        db      6, 07h
        db      7, 01h                  ; backdrop black
        db      8, 0Ah                  ; sprites off
        db      9, 02h
        db      0FFh

        PAD_CARTRIDGE
