; SPDX-License-Identifier: GPL-3.0-or-later
; A 16 KB cartridge that writes one sector to drive A through PHYDIO (the
; disk ROM's entry in slot 3-1): sector 1 of a 720 KB disk, 512 bytes of
; 57h ("W"). Then it sends "disk written" or "disk write failed" to the
; printer port (91h) and loops forever, so that the image is written back
; only when the run ends.

PHYDIO  equ     4010h
PRINTER_DATA equ 91h
TRAMP   equ     0D000h
SAVE_A8 equ     0D100h
SAVE_SUB equ    0D101h
SECBUF  equ     0D200h
STACK   equ     0DFF0h

        include "cartridge.inc"

        CARTRIDGE_HEADER init

init:   di
        ld      sp, STACK
        COPY_TRAMPOLINE
        ld      hl, SECBUF
        ld      de, SECBUF + 1
        ld      bc, 511
        ld      (hl), 57h
        ldir
        ld      hl, SECBUF      ; one sector from SECBUF to sector 1 of drive A
        ld      de, 1
        ld      bc, 01F9h
        xor     a
        scf                     ; carry set: write
        call    TRAMP
        ld      hl, written
        jr      nc, print
        ld      hl, failed
print:  ld      a, (hl)
        or      a
        jr      z, forever
        out     (PRINTER_DATA), a
        inc     hl
        jr      print
forever:
        jr      forever

written: db     "disk written", 0Dh, 0Ah, 0
failed: db      "disk write failed", 0Dh, 0Ah, 0

; The PHYDIO trampoline, copied to TRAMP (needs PHYDIO, SAVE_A8, SAVE_SUB).
        include "phydio_call.asm"

        ds      8000h - $, 0FFh ; pad to 16 KB
