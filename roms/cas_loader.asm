; SPDX-License-Identifier: GPL-3.0-or-later
; A 16 KB cartridge that does what BLOAD"CAS:",R does, through the BIOS tape
; entries: the header block (ten D0h bytes, then the six-character name), then
; the data block (load, end and start addresses, the bytes from load to end),
; and it starts the program. On a failure it writes "FAIL" at E000h and stops.

TAPION  equ     00E1h
TAPIN   equ     00E4h
TAPIOF  equ     00E7h

MARK    equ     0E000h
LOADADR equ     0E010h
ENDADR  equ     0E012h
EXECADR equ     0E014h

        org     4000h

        db      "AB"
        dw      init
        dw      0, 0, 0
        ds      6, 0

init:   call    TAPION
        jr      c, fail
        ld      b, 10
header: call    TAPIN
        jr      c, fail
        cp      0D0h            ; a binary file
        jr      nz, fail
        djnz    header
        ld      b, 6
name:   call    TAPIN
        jr      c, fail
        djnz    name
        call    TAPIOF

        call    TAPION
        jr      c, fail
        ld      hl, LOADADR
        ld      b, 6
addresses:
        call    TAPIN
        jr      c, fail
        ld      (hl), a
        inc     hl
        djnz    addresses

        ld      hl, (LOADADR)
bytes:  call    TAPIN
        jr      c, fail
        ld      (hl), a
        ld      de, (ENDADR)
        or      a
        push    hl
        sbc     hl, de
        pop     hl
        jr      z, loaded
        inc     hl
        jr      bytes

loaded: call    TAPIOF
        ld      hl, (EXECADR)
        jp      (hl)

fail:   call    TAPIOF
        ld      hl, failed
        ld      de, MARK
        ld      bc, 4
        ldir
        jr      $

failed: db      "FAIL"

        ds      8000h - $, 0FFh
