; SPDX-License-Identifier: GPL-3.0-or-later
; Tavo's own disk ROM, for the free machine: 16 KB in slot 3-1 at 4000h.
; The standard driver entries (4010h-401Fh) and the disk system's own work
; are traps (ED FE) into the emulator, which serves them on the drives'
; images; this ROM holds only the few instructions that must run on the Z80.
;
; INIT, called by the BIOS's slot scan: the resident part goes to DE00h,
; the disk system sets up its work area and its entries in page 3 (the DOS
; entry at F37Dh among them) and reads the boot sector of drive A to C000h.
; Its program is called at C01Eh with carry clear (a game's loader may start
; here and never return), then, with RAM in page 0 and carry set, to load the
; system (A = 0: return when there is none). When it returns, Tavo's own
; command shell starts.

        org     4000h

        db      "AB"
        dw      init
        dw      0, 0, 0, 0, 0, 0

        ds      4010h - $, 0
phydio: db      0EDh, 0FEh, 0C9h        ; 4010h: read or write sectors
dskchg: db      0EDh, 0FEh, 0C9h        ; 4013h: disk changed?
getdpb: db      0EDh, 0FEh, 0C9h        ; 4016h: the drive parameter block
choice: db      0EDh, 0FEh, 0C9h        ; 4019h: the format choice text
dskfmt: db      0EDh, 0FEh, 0C9h        ; 401Ch: format a disk
mtoff:  db      0EDh, 0FEh, 0C9h        ; 401Fh: motors off

        ds      4030h - $, 0
; 4030h: the work area and the boot sector; carry set when there is nothing
; to boot.
init:   ld      hl, resident
        ld      de, 0DE00h
        ld      bc, 200h
        ldir
        db      0EDh, 0FEh      ; 403Bh
        ret     c
        or      a
        call    0C01Eh
        call    0F36Bh          ; ENARAM: RAM into page 0, with the system's interrupt entry
        xor     a
        scf
        call    0C01Eh
        jp      nosys

        ds      4050h - $, 0
; 4050h: the boot program came back: no system on the disk.
nosys:  db      0EDh, 0FEh
        jp      0DE62h          ; the shell

        ds      4100h - $, 0
resident:
        incbin  "tavo_dos_resident.bin"

        ds      8000h - $, 0FFh
