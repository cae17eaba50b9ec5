; SPDX-License-Identifier: GPL-3.0-or-later
; How long VDP commands take: SCREEN 5, 212 lines, display and sprites on.
; Each command starts at the top of the display (just after S#2 VR falls);
; the program then counts the turns of a loop that polls S#2 CE, and writes
; the count to the printer port (low byte first). The loop takes 35 T-states
; with the MSX's wait state on each opcode fetch. Commands: HMMV 256 x 212,
; LMMV 128 x 64, HMMM 128 x 64, LMMM 128 x 64, LINE 255 x 150; then the
; count of a LINE 255 x 150 with the sprites off and with the screen off.

        include "probe.inc"

init:
        ld      hl, setup
        call    write_registers
        ld      hl, commands
next_command:
        ld      a, (hl)
        cp      0FFh
        jr      z, all_done
        cp      0FEh                    ; FEh r v: R#r := v between commands
        jr      nz, timed
        inc     hl
        ld      b, (hl)
        inc     hl
        ld      a, (hl)
        inc     hl
        call    set_register
        jr      next_command
timed:
        call    time_command
        jr      next_command
all_done:
        jr      all_done

; Waits for the top of the display, starts the command at (HL) and counts
; the CE polls; HL ends past the command.
time_command:
        ld      a, 2
        ld      b, 15
        call    set_register            ; R#15 stays 2: port 99h reads S#2
wait_blank:
        in      a, (VDP_CONTROL)
        and     40h
        jr      z, wait_blank
wait_display:
        in      a, (VDP_CONTROL)
        and     40h
        jr      nz, wait_display
        ld      a, 32
        ld      b, 17
        call    set_register
        ld      bc, 15 * 256 + VDP_INDIRECT
        otir                            ; the last byte, R#46, starts it
        push    hl
        ld      hl, 0
poll:   inc     hl                      ; 7
        in      a, (VDP_CONTROL)        ; 12
        rrca                            ; 5: CE into the carry
        jp      c, poll                 ; 11
        call    print_word
        pop     hl
        xor     a
        ld      b, 15
        jp      set_register

setup:  db      0, 06h                  ; SCREEN 5
        db      1, 40h
        db      2, 1Fh
        db      5, 0EFh
        db      6, 0Fh
        db      8, 08h                  ; sprites on
        db      9, 82h                  ; 212 lines
        db      11, 0
        db      0FFh

; SX, SY, DX, DY, NX, NY, CLR, ARG, CMD.
COMMAND MACRO   sx, sy, dx, dy, nx, ny, clr, arg, cmd
        dw      sx, sy, dx, dy, nx, ny
        db      clr, arg, cmd
        ENDM
commands:
        COMMAND 0, 0, 0, 0, 256, 212, 44h, 0, 0C0h      ; HMMV
        COMMAND 0, 0, 0, 0, 128, 64, 05h, 0, 80h        ; LMMV
        COMMAND 0, 0, 128, 0, 128, 64, 0, 0, 0D0h       ; HMMM
        COMMAND 0, 0, 128, 100, 128, 64, 0, 0, 90h      ; LMMM
        COMMAND 0, 0, 0, 0, 255, 150, 0Fh, 0, 70h       ; LINE
        db      0FEh, 8, 0Ah                            ; sprites off
        COMMAND 0, 0, 0, 0, 255, 150, 0Eh, 0, 70h
        db      0FEh, 1, 00h                            ; screen off
        COMMAND 0, 0, 0, 0, 255, 150, 0Dh, 0, 70h
        db      0FFh

        PAD_CARTRIDGE
