; SPDX-License-Identifier: GPL-3.0-or-later
; A 16 KB cartridge that calls the patched entries of the BIOS (tape) and of
; the disk ROM in slot 3-1 with the registers a test puts into RAM, and
; records what each call returned.
;
; Protocol, all in RAM of page 2:
;   8000h  "TRAP" once the program waits for requests; the test then writes
;          "GO" at 8004h. When all requests ran the program writes "DONE" at
;          8000h.
;   8010h  requests of 16 bytes: +0 1 = call, 0 = end of the list; +2 the
;          entry address; +4 AF, +6 BC, +8 DE, +10 HL for the call.
;   8800h  results of 16 bytes, one per request: +0 AF, +2 BC, +4 DE, +6 HL
;          as the entry returned them; +8 F after LD A,I (bit 2 = IFF2);
;          +10 the primary slot register and +11 the sub-slot register right
;          after the call, before the program restores them.
;
; The program runs with interrupts off and the VDP interrupt disabled, its
; stack and trampoline in page 2, so pages 0-1 and C000h-FFFFh are free for
; the transfers the tests ask for.

STATUS  equ     8000h
GO      equ     8004h
REQUESTS equ    8010h
RESULTS equ     8800h
VARS    equ     9000h
IN_AF   equ     VARS + 0
IN_BC   equ     VARS + 2
IN_DE   equ     VARS + 4
IN_HL   equ     VARS + 6
OUT_AF  equ     VARS + 8
OUT_BC  equ     VARS + 10
OUT_DE  equ     VARS + 12
OUT_HL  equ     VARS + 14
OUT_IFF equ     VARS + 16
OUT_A8  equ     VARS + 18
OUT_SUB equ     VARS + 19
SAVE_A8 equ     VARS + 24
SAVE_SUB equ    VARS + 25
TRAMP   equ     9100h
STACK   equ     9800h

        include "cartridge.inc"

        CARTRIDGE_HEADER init

init:   di
        ld      sp, STACK
        ld      a, 40h          ; R#1: screen on, VDP interrupt off
        out     (99h), a
        ld      a, 81h
        out     (99h), a
        COPY_TRAMPOLINE
        ld      hl, 0
        ld      (GO), hl
        ld      hl, ready
        ld      de, STATUS
        ld      bc, 4
        ldir
wait:   ld      hl, (GO)
        ld      de, "G" + 256 * "O"
        or      a
        sbc     hl, de
        jr      nz, wait

        ld      ix, REQUESTS
        ld      iy, RESULTS
next:   ld      a, (ix + 0)
        or      a
        jr      z, done
        ld      l, (ix + 2)
        ld      h, (ix + 3)
        ld      (TRAMP + tramp_call - tramp + 1), hl
        push    ix
        pop     hl
        ld      de, 4
        add     hl, de
        ld      de, IN_AF
        ld      bc, 8
        ldir
        call    TRAMP
        ld      hl, OUT_AF
        push    iy
        pop     de
        ld      bc, 12
        ldir
        ld      de, 16
        add     ix, de
        add     iy, de
        jr      next

done:   ld      hl, finished
        ld      de, STATUS
        ld      bc, 4
        ldir
        jr      $

ready:  db      "TRAP"
finished: db    "DONE"

; Copied to TRAMP: shows the disk ROM (slot 3-1) in page 1, calls the entry
; with the request's registers, records them, and shows the slots as before.
; Page 3 is RAM of slot 3-2, so FFFFh is the sub-slot register.
tramp:  in      a, (0A8h)
        ld      (SAVE_A8), a
        ld      a, (0FFFFh)
        cpl
        ld      (SAVE_SUB), a
        and     0F3h
        or      04h             ; sub-slot 1 in page 1
        ld      (0FFFFh), a
        ld      a, (SAVE_A8)
        or      0Ch             ; slot 3 in page 1
        out     (0A8h), a
        ld      hl, (IN_AF)
        push    hl
        pop     af
        ld      bc, (IN_BC)
        ld      de, (IN_DE)
        ld      hl, (IN_HL)
tramp_call:
        call    0
        ld      (OUT_HL), hl
        ld      (OUT_DE), de
        ld      (OUT_BC), bc
        push    af
        pop     hl
        ld      (OUT_AF), hl
        ld      a, i
        push    af
        pop     hl
        ld      (OUT_IFF), hl
        di
        in      a, (0A8h)
        ld      (OUT_A8), a
        ld      a, (0FFFFh)
        cpl
        ld      (OUT_SUB), a
        ld      a, (SAVE_SUB)
        ld      (0FFFFh), a
        ld      a, (SAVE_A8)
        out     (0A8h), a
        ret
tramp_end:

        ds      8000h - $, 0FFh
