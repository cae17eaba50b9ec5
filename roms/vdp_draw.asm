; SPDX-License-Identifier: GPL-3.0-or-later
; Draws with every VDP command in one bitmap screen, chosen at assembly time
; (pasmo -E MODE=5, 6, 7 or 8), and then loops forever with interrupts off.
;
; The drawing is a script of VDP operations that starts at 4010h, right after
; the cartridge header, so that a test can read it from the ROM and work out
; the picture the hardware rules give. Script operations:
;   00                      end
;   01 r v                  write register R#r with v
;   02 <15 bytes>           R#32-R#46 through port 9Bh, then wait until S#2 CE clears
;   03 <15 bytes>           R#32-R#46, no wait (the CPU transfers)
;   04 n <n bytes>          for each byte: if S#2 CE is clear skip it, else wait
;                           for TR and write it to R#44
;   05 n line offset        n times: wait for TR, read S#7, write the pixel to
;                           VRAM at line * bytes per line + offset onwards
;   06 s mask line offset   S#s AND mask written to VRAM at line * bytes per line + offset
;   07 <32 bytes>           the 16 palette entries from entry 0 (port 9Ah pairs)

        org     4000h

        db      "AB"
        dw      init
        ds      12, 0

; --- the script (4010h) --------------------------------------------------

REG     MACRO   register, value
        db      1, register, value
        ENDM

; A command that runs to its end: SX, SY, DX, DY, NX, NY, CLR, ARG, CMD.
RUN     MACRO   sx, sy, dx, dy, nx, ny, clr, arg, cmd
        db      2
        dw      sx, sy, dx, dy, nx, ny
        db      clr, arg, cmd
        ENDM

; A CPU transfer: its bytes follow in OUTB or its pixels are read by INPIX.
START   MACRO   sx, sy, dx, dy, nx, ny, clr, arg, cmd
        db      3
        dw      sx, sy, dx, dy, nx, ny
        db      clr, arg, cmd
        ENDM

INPIX   MACRO   n, line, offset
        db      5, n, line, offset
        ENDM

STATUS  MACRO   status, mask, line, offset
        db      6, status, mask, line, offset
        ENDM

ARG_MAJ equ     1
ARG_EQ  equ     2
ARG_DIX equ     4
ARG_DIY equ     8

script:
        ; The MSX2 colours with colour 0 a dark grey, so that all 16 differ.
        db      7
        db      11h, 1, 00h, 0, 11h, 6, 33h, 7, 17h, 1, 27h, 3, 51h, 1, 27h, 6
        db      71h, 1, 73h, 3, 61h, 6, 64h, 6, 11h, 4, 65h, 2, 55h, 5, 77h, 7

        ; Everything clear: HMMV with NX = NY = 0 fills every VRAM line.
        RUN     0, 0, 0, 0, 0, 0, 00h, 0, 0C0h

        ; Lines in all eight octants from (48, 48), an XOR line across them,
        ; a dot, a transparent line of colour 0, a line off the right edge.
        RUN     0, 0, 48, 48, 36, 14, 0E1h, 0, 70h
        RUN     0, 0, 48, 48, 36, 14, 032h, ARG_DIX, 70h
        RUN     0, 0, 48, 48, 36, 14, 053h, ARG_DIY, 70h
        RUN     0, 0, 48, 48, 36, 14, 075h, ARG_DIX+ARG_DIY, 70h
        RUN     0, 0, 48, 48, 36, 14, 096h, ARG_MAJ, 70h
        RUN     0, 0, 48, 48, 36, 14, 0B7h, ARG_MAJ+ARG_DIX, 70h
        RUN     0, 0, 48, 48, 36, 14, 0D9h, ARG_MAJ+ARG_DIY, 70h
        RUN     0, 0, 48, 48, 36, 14, 04Ah, ARG_MAJ+ARG_DIX+ARG_DIY, 70h
        RUN     0, 0, 10, 48, 76, 0, 0FFh, 0, 73h
        RUN     0, 0, 48, 95, 0, 0, 03Ch, 0, 70h
        RUN     0, 0, 20, 100, 30, 6, 000h, 0, 78h
        RUN     0, 0, 240, 100, 30, 3, 06Dh, 0, 70h

        ; Fills: a high-speed background, then logical fills with every
        ; operation and transparency in the four directions.
        RUN     0, 0, 100, 4, 64, 32, 05Ah, 0, 0C0h
        RUN     0, 0, 100, 4, 10, 6, 033h, 0, 80h
        RUN     0, 0, 125, 4, 10, 6, 06Ch, ARG_DIX, 81h
        RUN     0, 0, 130, 15, 10, 6, 005h, ARG_DIY, 82h
        RUN     0, 0, 163, 35, 20, 8, 0FFh, ARG_DIX+ARG_DIY, 83h
        RUN     0, 0, 100, 20, 12, 5, 006h, 0, 84h
        RUN     0, 0, 110, 26, 5, 5, 010h, 0, 88h
        RUN     0, 0, 140, 22, 9, 7, 00Fh, 0, 8Bh
        RUN     0, 0, 150, 4, 6, 6, 0FFh, 0, 85h
        RUN     0, 0, 150, 30, 6, 0, 0FFh, 0, 80h
        RUN     0, 0, 7, 38, 0, 1, 01Ch, 0, 80h
        RUN     0, 0, 171, 4, 13, 9, 027h, 0, 0C0h
        RUN     0, 0, 200, 30, 7, 5, 04Eh, ARG_DIX+ARG_DIY, 0C0h

        ; CPU to VRAM: HMMC leftwards and upwards from an odd column, LMMC
        ; with TXOR, LMMC upwards with IMP.
        START   0, 0, 131, 51, 16, 8, 012h, ARG_DIX+ARG_DIY, 0F0h
        db      4, 127
        db      034h, 056h, 078h, 09Ah, 0BCh, 0DEh, 0F1h, 023h, 045h, 067h, 089h, 0ABh, 0CDh, 0EFh, 011h, 022h
        db      033h, 044h, 055h, 066h, 077h, 088h, 099h, 0AAh, 0BBh, 0CCh, 0DDh, 0EEh, 0FFh, 010h, 020h, 030h
        db      040h, 050h, 060h, 070h, 080h, 090h, 0A0h, 0B0h, 0C0h, 0D0h, 0E0h, 0F0h, 001h, 002h, 003h, 004h
        db      005h, 006h, 007h, 008h, 009h, 00Ah, 00Bh, 00Ch, 00Dh, 00Eh, 00Fh, 01Fh, 02Eh, 03Dh, 04Ch, 05Bh
        db      06Ah, 079h, 088h, 097h, 0A6h, 0B5h, 0C4h, 0D3h, 0E2h, 0F1h, 013h, 024h, 035h, 046h, 057h, 068h
        db      079h, 08Ah, 09Bh, 0ACh, 0BDh, 0CEh, 0DFh, 0E0h, 0F1h, 002h, 013h, 024h, 035h, 046h, 057h, 068h
        db      079h, 08Ah, 09Bh, 0ACh, 0BDh, 0CEh, 0DFh, 0E0h, 0F1h, 002h, 013h, 024h, 035h, 046h, 057h, 068h
        db      079h, 08Ah, 09Bh, 0ACh, 0BDh, 0CEh, 0DFh, 0E0h, 0F1h, 002h, 013h, 024h, 035h, 046h, 057h
        START   0, 0, 150, 44, 12, 4, 003h, 0, 0BBh
        db      4, 47
        db      1, 2, 0, 4, 5, 6, 7, 0, 9, 10, 11, 12
        db      13, 14, 15, 0, 1, 2, 3, 4, 5, 0, 0, 8
        db      9, 0, 11, 12, 13, 14, 15, 1, 2, 3, 4, 5
        db      6, 7, 8, 9, 0, 11, 12, 13, 14, 15, 0
        START   0, 0, 170, 51, 10, 4, 0E7h, ARG_DIY, 0B0h
        db      4, 39
        db      0E1h, 0D2h, 0C3h, 0B4h, 0A5h, 096h, 087h, 078h, 069h, 05Ah
        db      04Bh, 03Ch, 02Dh, 01Eh, 00Fh, 0F0h, 0E1h, 0D2h, 0C3h, 0B4h
        db      0A5h, 096h, 087h, 078h, 069h, 05Ah, 04Bh, 03Ch, 02Dh, 01Eh
        db      00Fh, 0F0h, 0E1h, 0D2h, 0C3h, 0B4h, 0A5h, 096h, 087h

        ; Logical copies of the HMMC block (116-131, 44-51) with every
        ; operation, transparency and direction, and one whole-width copy.
        RUN     116, 44, 10, 110, 16, 8, 0, 0, 90h
        RUN     131, 44, 45, 110, 16, 8, 0, ARG_DIX, 98h
        RUN     116, 51, 50, 127, 16, 8, 0, ARG_DIY, 91h
        RUN     131, 51, 85, 127, 16, 8, 0, ARG_DIX+ARG_DIY, 92h
        RUN     116, 44, 90, 110, 16, 8, 0, 0, 93h
        RUN     116, 44, 110, 110, 16, 8, 0, 0, 94h
        RUN     116, 44, 130, 110, 16, 8, 0, 0, 99h
        RUN     116, 44, 150, 110, 16, 8, 0, 0, 9Bh
        RUN     116, 44, 170, 110, 16, 8, 0, 0, 9Ch
        RUN     0, 38, 0, 122, 0, 1, 0, 0, 90h

        ; High-speed copies: aligned, unaligned, leftwards and upwards, and
        ; a copy onto itself moved right (the source is read as it is
        ; written), then vertical copies in the three directions.
        RUN     116, 44, 10, 130, 16, 8, 0, 0, 0D0h
        RUN     116, 44, 31, 130, 16, 8, 0, 0, 0D0h
        RUN     131, 51, 66, 137, 16, 8, 0, ARG_DIX+ARG_DIY, 0D0h
        RUN     116, 44, 72, 130, 15, 8, 0, 0, 0D0h
        RUN     10, 130, 14, 130, 30, 8, 0, 0, 0D0h
        RUN     0, 130, 200, 140, 0, 8, 0, 0, 0E0h
        RUN     0, 44, 50, 150, 0, 8, 0, ARG_DIX, 0E0h
        RUN     0, 137, 20, 167, 0, 8, 0, ARG_DIY, 0E0h

        ; Reading back: LMCM both ways, SRCH both ways with EQ clear and
        ; set, POINT; the results are written into VRAM where they show.
        START   116, 44, 0, 0, 8, 2, 0, 0, 0A0h
        INPIX   16, 180, 0
        START   131, 51, 0, 0, 4, 2, 0, ARG_DIX+ARG_DIY, 0A0h
        INPIX   8, 180, 20
        REG     7, 0
        RUN     0, 110, 0, 0, 0, 0, 0Dh, 0, 60h
        STATUS  8, 0FFh, 182, 0
        STATUS  9, 0FFh, 182, 1
        STATUS  2, 10h, 182, 2
        RUN     199, 4, 0, 0, 0, 0, 027h, ARG_DIX, 60h
        STATUS  8, 0FFh, 182, 4
        STATUS  9, 0FFh, 182, 5
        STATUS  2, 10h, 182, 6
        RUN     60, 38, 0, 0, 0, 0, 01Ch, ARG_EQ+ARG_DIX, 60h
        STATUS  8, 0FFh, 182, 8
        STATUS  9, 0FFh, 182, 9
        STATUS  2, 10h, 182, 10
        RUN     100, 130, 0, 0, 0, 0, 0FFh, ARG_EQ, 60h
        STATUS  8, 0FFh, 182, 12
        STATUS  9, 0FFh, 182, 13
        STATUS  2, 10h, 182, 14
        RUN     120, 44, 0, 0, 0, 0, 0, 0, 40h
        STATUS  7, 0FFh, 184, 0
        RUN     0, 0, 5, 190, 0, 0, 03Ch, 0, 50h
        RUN     0, 0, 6, 190, 0, 0, 000h, 0, 58h
        RUN     0, 0, 5, 190, 0, 0, 0FFh, 0, 53h
        RUN     0, 0, 7, 190, 0, 0, 000h, 0, 54h
        RUN     0, 0, 8, 190, 0, 0, 0FFh, 0, 20h
        db      0

; --- the program ---------------------------------------------------------

VDP_DATA        equ     98h
VDP_CONTROL     equ     99h
VDP_PALETTE     equ     9Ah
VDP_INDIRECT    equ     9Bh

        IF      MODE = 5
R0_MODE         equ     06h
LINE_SHIFT      equ     7
        ENDIF
        IF      MODE = 6
R0_MODE         equ     08h
LINE_SHIFT      equ     7
        ENDIF
        IF      MODE = 7
R0_MODE         equ     0Ah
LINE_SHIFT      equ     8
        ENDIF
        IF      MODE = 8
R0_MODE         equ     0Eh
LINE_SHIFT      equ     8
        ENDIF

init:   di
        ld      hl, setup
        call    write_registers
        ld      hl, script
        call    run_script
forever:
        jr      forever

; Register and value pairs up to FFh.
write_registers:
        ld      a, (hl)
        cp      0FFh
        ret     z
        ld      b, a
        inc     hl
        ld      a, (hl)
        inc     hl
        call    set_register
        jr      write_registers

; R#B := A.
set_register:
        out     (VDP_CONTROL), a
        ld      a, b
        or      80h
        out     (VDP_CONTROL), a
        ret

; A := S#A, and R#15 back to 0.
read_status:
        ld      b, 15
        call    set_register
        in      a, (VDP_CONTROL)
        push    af
        xor     a
        ld      b, 15
        call    set_register
        pop     af
        ret

; Display on, interrupts off, sprites off, 212 lines, page 0, backdrop 0.
setup:  db      0, R0_MODE
        db      1, 40h
        db      2, 1Fh
        db      7, 00h
        db      8, 0Ah
        db      9, 82h
        db      23, 0
        db      0FFh

run_script:
        ld      a, (hl)
        inc     hl
        or      a
        ret     z
        dec     a
        jr      z, op_register
        dec     a
        jr      z, op_run
        dec     a
        jr      z, op_start
        dec     a
        jr      z, op_out
        dec     a
        jr      z, op_in
        dec     a
        jr      z, op_status
        dec     a
        jr      z, op_palette
        halt                            ; not a script operation

op_register:
        ld      b, (hl)
        inc     hl
        ld      a, (hl)
        inc     hl
        call    set_register
        jp      run_script

op_run:
        call    send_command
        call    wait_command
        jp      run_script

op_start:
        call    send_command
        jp      run_script

op_out:
        ld      c, (hl)
        inc     hl
out_next:
        ld      a, 2
        call    read_status
        and     1
        jr      z, out_skip
        call    wait_transfer
        ld      a, (hl)
        ld      b, 44
        call    set_register
out_skip:
        inc     hl
        dec     c
        jr      nz, out_next
        jp      run_script

op_in:
        ld      c, (hl)
        inc     hl
        call    vram_address
in_next:
        call    wait_transfer
        ld      a, 7
        call    read_status
        out     (VDP_DATA), a
        dec     c
        jr      nz, in_next
        jp      run_script

op_status:
        ld      a, (hl)
        inc     hl
        ld      d, (hl)
        inc     hl
        call    read_status
        and     d
        ld      d, a
        call    vram_address
        ld      a, d
        out     (VDP_DATA), a
        jp      run_script

op_palette:
        xor     a
        ld      b, 16
        call    set_register
        ld      bc, 32 * 256 + VDP_PALETTE
        otir
        jp      run_script

; R#32-R#46 from (HL), which moves past them.
send_command:
        ld      a, 32
        ld      b, 17
        call    set_register
        ld      bc, 15 * 256 + VDP_INDIRECT
        otir
        ret

wait_command:
        ld      a, 2
        call    read_status
        and     1
        jr      nz, wait_command
        ret

wait_transfer:
        ld      a, 2
        call    read_status
        and     80h
        jr      z, wait_transfer
        ret

; VRAM write address line * bytes per line + offset from the two bytes at
; (HL), which moves past them; keeps C and D.
vram_address:
        push    de
        ld      e, (hl)
        inc     hl
        ld      a, (hl)
        inc     hl
        push    hl
        ld      l, e
        ld      h, 0
        REPT    LINE_SHIFT
        add     hl, hl
        ENDM
        ld      e, a
        ld      d, 0
        add     hl, de
        ; R#14 takes address bits 15-14, the control port the rest.
        ld      a, h
        rlca
        rlca
        and     3
        ld      b, 14
        call    set_register
        ld      a, l
        out     (VDP_CONTROL), a
        ld      a, h
        and     3Fh
        or      40h
        out     (VDP_CONTROL), a
        pop     hl
        pop     de
        ret

        ds      8000h - $, 0FFh         ; pad to 16 KB
