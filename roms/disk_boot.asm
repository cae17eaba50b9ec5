; SPDX-License-Identifier: GPL-3.0-or-later
; A 16 KB cartridge that boots drive A as a disk ROM does: it reads the boot
; sector to C000h through PHYDIO (the disk ROM's entry in slot 3-1), calls
; the boot program at C01Eh with carry clear, then, with RAM in page 0, with
; carry set and A = 0.
; The boot program finds the DOS entries it needs: F37Dh serves open (0Fh),
; set transfer address (1Ah) and random block read (27h, records of one
; byte) on the disk's FAT12 file system, all through PHYDIO; F36Bh puts RAM
; into page 0 for the program the boot program loads to 0100h.
;
; When the boot program returns, the program writes "BACK" at E000h; when
; the boot sector cannot be read, "FAIL". Then it stops.

PHYDIO  equ     4010h
BOOT    equ     0C000h
BS_SPC  equ     BOOT + 0Dh      ; sectors per cluster
BS_RES  equ     BOOT + 0Eh      ; reserved sectors
BS_FATS equ     BOOT + 10h
BS_ROOT equ     BOOT + 11h      ; root directory entries
BS_MEDIA equ    BOOT + 15h
BS_FATSIZE equ  BOOT + 16h
ENARAM  equ     0F36Bh
BDOS    equ     0F37Dh

TRAMP   equ     0D000h
VARS    equ     0D100h
SAVE_A8 equ     VARS + 0
SAVE_SUB equ    VARS + 1
SPC     equ     VARS + 2
LEFT    equ     VARS + 3
DIRCOUNT equ    VARS + 4
DIRSEC  equ     VARS + 6
DATASEC equ     VARS + 8
SECTOR  equ     VARS + 10
FCBPTR  equ     VARS + 12
DMA     equ     VARS + 14
DMAPTR  equ     VARS + 16
CLUSTER equ     VARS + 18
POS     equ     VARS + 20
OFFSET  equ     VARS + 22
FINISH  equ     VARS + 24
WANTED  equ     VARS + 26
SECBUF  equ     0D200h
FATBUF  equ     0D400h          ; three sectors of the first FAT
STACK   equ     0DFF0h
MARK    equ     0E000h

        include "cartridge.inc"

        CARTRIDGE_HEADER init

init:   di
        ld      sp, STACK
        COPY_TRAMPOLINE
        ld      hl, BOOT        ; sector 0 of drive A, a 720 KB disk
        ld      de, 0
        ld      bc, 01F9h
        xor     a
        call    TRAMP
        jr      c, failed
        ld      a, 0C3h         ; JP
        ld      (BDOS), a
        ld      hl, bdos
        ld      (BDOS + 1), hl
        ld      (ENARAM), a
        ld      hl, enaram
        ld      (ENARAM + 1), hl
        or      a
        call    BOOT + 1Eh      ; carry clear: nothing to start yet
        call    enaram          ; the system runs in RAM from 0100h
        xor     a
        scf
        call    BOOT + 1Eh      ; carry set: start the system
        ld      hl, back
        jr      mark
failed: ld      hl, fail
mark:   ld      de, MARK
        ld      bc, 4
        ldir
        jr      $

back:   db      "BACK"
fail:   db      "FAIL"

; The PHYDIO trampoline, copied to TRAMP (needs PHYDIO, SAVE_A8, SAVE_SUB).
        include "phydio_call.asm"

; RAM of slot 3-2 into page 0, with an interrupt handler that acknowledges
; the VDP until the program installs its own.
enaram: ld      a, (0FFFFh)
        cpl
        and     0FCh
        or      02h
        ld      (0FFFFh), a
        in      a, (0A8h)
        or      03h
        out     (0A8h), a
        ld      hl, isr
        ld      de, 0038h
        ld      bc, isr_end - isr
        ldir
        ret

isr:    push    af
        in      a, (99h)
        pop     af
        ei
        ret
isr_end:

; The DOS entry: C = function.
bdos:   ld      a, c
        cp      0Fh
        jr      z, open
        cp      1Ah
        jr      z, setdma
        cp      27h
        jp      z, blockread
        ld      a, 0FFh
        ret

setdma: ld      (DMA), de
        ret

; Sector SECTOR of drive A into SECBUF; carry set on an error.
readsector:
        push    bc
        push    de
        push    hl
        ld      de, (SECTOR)
        ld      hl, SECBUF
        ld      a, (BS_MEDIA)
        ld      c, a
        ld      b, 1
        xor     a
        call    TRAMP
        pop     hl
        pop     de
        pop     bc
        ret

; Where the directory and the data start, from the boot sector.
geometry:
        ld      a, (BS_SPC)
        ld      (SPC), a
        ld      de, (BS_FATSIZE)
        ld      hl, (BS_RES)
        ld      a, (BS_FATS)
        or      a
        jr      z, nofats
addfat: add     hl, de
        dec     a
        jr      nz, addfat
nofats: ld      (DIRSEC), hl
        ld      de, (BS_ROOT)   ; 16 entries per sector
        ld      b, 4
divide: srl     d
        rr      e
        djnz    divide
        ld      a, e
        ld      (DIRCOUNT), a
        ld      d, 0
        add     hl, de
        ld      (DATASEC), hl
        ret

; Open: the FCB at DE names a file of the root directory. A = 0 found (the
; FCB then holds its size and first cluster), FFh not found.
open:   ld      (FCBPTR), de
        call    geometry
        ld      hl, (DIRSEC)
        ld      (SECTOR), hl
        ld      a, (DIRCOUNT)
        ld      b, a
dirsec: push    bc
        call    readsector
        jr      c, notfound
        ld      hl, SECBUF
        ld      b, 16
dirent: push    bc
        push    hl
        ld      de, (FCBPTR)
        inc     de
        ld      b, 11
compare:
        ld      a, (de)
        cp      (hl)
        jr      nz, differ
        inc     hl
        inc     de
        djnz    compare
        pop     hl
        pop     bc
        pop     bc
        jr      found
differ: pop     hl
        ld      de, 32
        add     hl, de
        pop     bc
        djnz    dirent
        ld      hl, (SECTOR)
        inc     hl
        ld      (SECTOR), hl
        pop     bc
        djnz    dirsec
        ld      a, 0FFh
        ret
notfound:
        pop     bc
        ld      a, 0FFh
        ret
found:  ld      ix, (FCBPTR)
        ld      de, 1Ah
        add     hl, de
        ld      a, (hl)
        ld      (ix + 1Ah), a   ; first cluster
        inc     hl
        ld      a, (hl)
        ld      (ix + 1Bh), a
        inc     hl
        push    ix
        pop     de
        ex      de, hl
        ld      bc, 10h
        add     hl, bc
        ex      de, hl
        ld      bc, 4           ; file size
        ldir
        ld      (ix + 0Eh), 80h ; records of 128 bytes until told otherwise
        ld      (ix + 0Fh), 0
        xor     a
        ret

; Random block read: HL records of the file in the FCB at DE, from its
; random record on, to the transfer address. HL = records read; A = 0 when
; all were read, 1 when the file ended first. Records of one byte only.
blockread:
        ld      (FCBPTR), de
        ld      (WANTED), hl
        ld      ix, (FCBPTR)
        ld      a, (ix + 0Eh)
        dec     a
        or      (ix + 0Fh)
        jp      nz, noread
        ld      l, (ix + 21h)
        ld      h, (ix + 22h)
        ld      (OFFSET), hl
        ld      de, (WANTED)    ; FINISH = min(OFFSET + WANTED, size)
        add     hl, de
        jr      nc, nowrap
        ld      hl, 0FFFFh
nowrap: ld      e, (ix + 10h)
        ld      d, (ix + 11h)
        ld      a, (ix + 12h)
        or      (ix + 13h)
        jr      nz, keep        ; 64 KB or more: the sum is smaller
        push    hl
        or      a
        sbc     hl, de
        pop     hl
        jr      c, keep
        ex      de, hl
keep:   ld      (FINISH), hl
        call    geometry
        call    loadfat
        jp      c, noread
        ld      hl, (DMA)
        ld      (DMAPTR), hl
        ld      hl, 0
        ld      (POS), hl
        ld      l, (ix + 1Ah)
        ld      h, (ix + 1Bh)
        ld      (CLUSTER), hl
cluster:
        ld      a, h            ; an end-of-chain mark ends the file
        cp      0Fh
        jr      c, inchain
        ld      a, l
        cp      0F8h
        jr      nc, finished
inchain:
        dec     hl
        dec     hl
        ld      a, (SPC)
        ld      (LEFT), a
        ld      b, a
        ld      de, 0
times:  ex      de, hl
        add     hl, de
        ex      de, hl
        djnz    times           ; DE = (cluster - 2) x sectors per cluster
        ld      hl, (DATASEC)
        add     hl, de
        ld      (SECTOR), hl
nextsec:
        call    readsector
        jr      c, finished
        ld      hl, SECBUF
        ld      bc, 512
nextbyte:
        push    hl
        ld      hl, (POS)
        ld      de, (FINISH)
        or      a
        sbc     hl, de
        pop     hl
        jr      nc, finished
        push    hl
        ld      hl, (POS)
        ld      de, (OFFSET)
        or      a
        sbc     hl, de
        pop     hl
        jr      c, skip
        ld      a, (hl)
        ld      de, (DMAPTR)
        ld      (de), a
        inc     de
        ld      (DMAPTR), de
skip:   inc     hl
        push    hl
        ld      hl, (POS)
        inc     hl
        ld      (POS), hl
        pop     hl
        dec     bc
        ld      a, b
        or      c
        jr      nz, nextbyte
        ld      hl, (SECTOR)
        inc     hl
        ld      (SECTOR), hl
        ld      a, (LEFT)
        dec     a
        ld      (LEFT), a
        jr      nz, nextsec
        ld      hl, (CLUSTER)
        call    nextcluster
        ld      (CLUSTER), hl
        jr      cluster

finished:
        ld      hl, (DMAPTR)    ; records read = bytes stored
        ld      de, (DMA)
        or      a
        sbc     hl, de
        ld      de, (WANTED)
        push    hl
        or      a
        sbc     hl, de
        pop     hl
        ld      a, 0
        ret     z
        inc     a
        ret
noread: ld      hl, 0
        ld      a, 1
        ret

; The first FAT (at most three sectors) into FATBUF; carry set on an error.
loadfat:
        ld      de, (BS_RES)
        ld      a, (BS_FATSIZE)
        cp      4
        jr      c, fatsize
        ld      a, 3
fatsize:
        ld      b, a
        ld      a, (BS_MEDIA)
        ld      c, a
        ld      hl, FATBUF
        xor     a
        jp      TRAMP

; The FAT12 entry of cluster HL, in HL.
nextcluster:
        ld      d, h
        ld      e, l
        srl     d
        rr      e
        push    hl
        add     hl, de
        ld      de, FATBUF
        add     hl, de
        ld      e, (hl)
        inc     hl
        ld      d, (hl)
        pop     hl
        bit     0, l
        jr      z, even
        ld      b, 4
odd:    srl     d
        rr      e
        djnz    odd
        ex      de, hl
        ret
even:   ld      a, d
        and     0Fh
        ld      d, a
        ex      de, hl
        ret

        ds      8000h - $, 0FFh
