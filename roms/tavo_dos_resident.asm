; SPDX-License-Identifier: GPL-3.0-or-later
; The part of Tavo's disk system that lives in page 3 (DE00h-DFFFh): the DOS
; entry that programs call through 0005h (and boot programs through F37Dh),
; the way to the BIOS while page 0 holds RAM, the interrupt entry for that
; time, and the command shell's loop. The disk ROM copies it here at INIT;
; the DOS's and the shell's work is done by traps (ED FE) into the emulator.
;
; A trap that wants the console answers with carry set, the BIOS entry in IX
; and its argument in A: the entry is called with the main ROM in page 0,
; and the trap is entered again with the BIOS's answer.

        org     0DE00h

; DE00h: the DOS.
bdos:   db      0EDh, 0FEh
        ret     nc
        call    callbios
        jr      bdos

        ds      0DE10h - $, 0
; DE10h: calls the BIOS entry at IX with the main ROM (slot 0) in pages 0
; and 1, as the BIOS expects to find itself.
callbios:
        di
        push    af
        in      a, (0A8h)
        ld      (slots), a
        and     0F0h
        out     (0A8h), a
        pop     af
        ei
        call    jpix
        di
        push    af
        ld      a, (slots)
        out     (0A8h), a
        pop     af
        ei
        ret
jpix:   jp      (ix)

        ds      0DE40h - $, 0
; DE40h: the interrupt entry while page 0 holds RAM (0038h jumps here): the
; BIOS's own handler, with its ROM in pages 0 and 1.
irq:    push    af
        in      a, (0A8h)
        push    af
        and     0F0h
        out     (0A8h), a
        call    0038h
        di
        pop     af
        out     (0A8h), a
        pop     af
        ei
        ret

        ds      0DE60h - $, 0
; DE60h: a program ended (0000h jumps here): back to the shell.
wboot:  db      0EDh, 0FEh

; DE62h: the shell's loop; carry clear: the program it loaded starts at 0100h.
shell:  ld      sp, 0DE00h
shloop: db      0EDh, 0FEh
        jr      nc, run
        call    callbios
        jr      shloop
run:    ld      sp, 0DE00h
        ld      hl, 0
        push    hl              ; a RET from the program ends it
        jp      0100h

slots:  db      0

        ds      0DE80h - $, 0
; DE80h: RDSLT (000Ch jumps here): A = the byte at HL of slot A.
rdslt:  db      0EDh, 0FEh
        ret

        ds      0DE88h - $, 0
; DE88h: WRSLT (0014h): E to HL of slot A.
wrslt:  db      0EDh, 0FEh
        ret

        ds      0DE90h - $, 0
; DE90h: CALSLT (001Ch): calls IX in slot IYh; the trap selects the slot
; for IX's page and keeps the slots as they were, the one after the call
; puts them back.
calslt: db      0EDh, 0FEh
        call    jpix
        db      0EDh, 0FEh      ; DE95h
        ret

        ds      0DEA0h - $, 0
; DEA0h: ENASLT (0024h): slot A into the page of HL.
enaslt: db      0EDh, 0FEh
        ret

        ds      0DEA8h - $, 0
; DEA8h: CALLF (0030h, RST 30h): the slot and address follow the RST; the
; trap takes them (and moves the return past them) as CALSLT's IYh and IX.
callf:  db      0EDh, 0FEh
        jr      calslt + 2

        ds      0E000h - $, 0
