; SPDX-License-Identifier: GPL-3.0-or-later
; A boot sector of the kind homebrew toolkits make: called by the disk ROM
; at C01Eh with carry clear, it loads GAME.BIN from the disk to 9000h through
; the DOS entry at F37Dh (open, transfer address, a block read of one-byte
; records as long as the file) and starts it; the BIOS stays in page 0. It
; returns to the disk ROM when the file is not there.

BDOS    equ     0F37Dh
PROGRAM equ     9000h

        org     0C000h

        db      0EBh, 0FEh, 90h
        db      "TAVOBOOT"
        dw      512             ; bytes per sector
        db      2               ; sectors per cluster
        dw      1               ; reserved sectors
        db      2               ; FATs
        dw      112             ; root directory entries
        dw      1440            ; sectors
        db      0F9h            ; media
        dw      3               ; sectors per FAT
        dw      9               ; sectors per track
        dw      2               ; sides
        dw      0               ; hidden sectors

        ; C01Eh
boot:   ret     c
        ld      de, fcb
        ld      c, 0Fh          ; open
        call    BDOS
        or      a
        ret     nz
        ld      de, PROGRAM
        ld      c, 1Ah          ; transfer address
        call    BDOS
        ld      hl, 1
        ld      (fcb + 14), hl  ; records of one byte
        ld      hl, (fcb + 16)  ; as many as the file has
        ld      de, fcb
        ld      c, 27h          ; random block read
        call    BDOS
        jp      PROGRAM

fcb:    db      1, "GAME    BIN"
        ds      25, 0

        ds      0C200h - $, 0
