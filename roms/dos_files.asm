; SPDX-License-Identifier: GPL-3.0-or-later
; A program a boot sector loads to 9000h that works the DOS's FCB file
; functions on drive A and ends the run through the debug device's exit
; request: status 0 when every answer was right, else the number of the
; first step that went wrong. What it leaves on the disk, the host checks:
;   SEQ.DAT  768 bytes: records 0-2 the pattern, 3-4 zeros, 5 the pattern's first record
;   REN.DAT  300 bytes of the pattern (written as BLK.DAT, renamed)
;   DATED.DAT  empty, made after the date was set to 15 June 2099
; The pattern: byte i is (i xor 5Ah), for i from 0.

BDOS    equ     0F37Dh
PATTERN equ     0A000h          ; 384 bytes
BACK    equ     0A200h          ; what is read back

        org     9000h

        jp      start

        include "dos_checks.inc"

start:  ld      sp, 0F000h
        ld      hl, PATTERN
        ld      bc, 384
        call    pattern

        ; 1: create SEQ.DAT
        STEP    1
        ld      de, seq
        call    clear
        ld      c, 16h
        call    ok
        ; 2: three sequential records from the pattern
        STEP    2
        ld      hl, PATTERN
        ld      b, 3
write3: push    bc
        push    hl
        ex      de, hl
        ld      c, 1Ah
        call    BDOS
        ld      de, seq
        ld      c, 15h
        call    ok
        pop     hl
        ld      de, 128
        add     hl, de
        pop     bc
        djnz    write3
        ; 3: close
        STEP    3
        ld      de, seq
        ld      c, 10h
        call    ok
        ; 4: open again: 384 bytes
        STEP    4
        ld      de, seq
        call    clear
        ld      c, 0Fh
        call    ok
        ld      hl, (seq + 16)
        ld      de, 384
        call    same
        ; 5: three records read back, the fourth is past the end
        STEP    5
        ld      hl, BACK
        ld      b, 3
read3:  push    bc
        push    hl
        ex      de, hl
        ld      c, 1Ah
        call    BDOS
        ld      de, seq
        ld      c, 14h
        call    ok
        pop     hl
        ld      de, 128
        add     hl, de
        pop     bc
        djnz    read3
        ld      de, seq
        ld      c, 14h
        call    BDOS
        cp      1
        jp      nz, failstep
        ; 6: the same bytes
        STEP    6
        ld      hl, BACK
        ld      bc, 384
        ld      de, PATTERN
        call    compare
        ; 7: record 5 written at random: the file grows to 768 bytes
        STEP    7
        ld      de, PATTERN
        ld      c, 1Ah
        call    BDOS
        ld      a, 5
        ld      (seq + 33), a
        ld      de, seq
        ld      c, 22h
        call    ok
        ld      hl, (seq + 16)
        ld      de, 768
        call    same
        ; 8: record 5 read at random
        STEP    8
        ld      de, BACK
        ld      c, 1Ah
        call    BDOS
        ld      de, seq
        ld      c, 21h
        call    ok
        ld      hl, BACK
        ld      bc, 128
        ld      de, PATTERN
        call    compare
        ; 9: the file's size in records, through a fresh block
        STEP    9
        ld      de, other
        call    clear
        ld      hl, seqname
        ld      de, other
        ld      bc, 12
        ldir
        ld      de, other
        ld      c, 23h
        call    ok
        ld      hl, (other + 33)
        ld      de, 6
        call    same
        ; 10: the random record from the sequential place (record 2)
        STEP    10
        ld      de, other
        ld      c, 0Fh
        call    ok
        ld      de, BACK
        ld      c, 1Ah
        call    BDOS
        ld      de, other
        ld      c, 14h
        call    BDOS
        ld      de, other
        ld      c, 14h
        call    BDOS
        ld      de, other
        ld      c, 24h
        call    ok
        ld      hl, (other + 33)
        ld      de, 2
        call    same
        ; 11: BLK.DAT: 300 one-byte records in one block write
        STEP    11
        ld      de, blk
        call    clear
        ld      c, 16h
        call    ok
        ld      hl, 1
        ld      (blk + 14), hl
        ld      de, PATTERN
        ld      c, 1Ah
        call    BDOS
        ld      hl, 300
        ld      de, blk
        ld      c, 26h
        call    ok
        ld      de, 300         ; HL: the records written
        call    same
        ld      de, blk
        ld      c, 10h
        call    ok
        ; 12: read back asking for 400: 300 come, with A = 1
        STEP    12
        ld      de, blk
        call    clear
        ld      c, 0Fh
        call    ok
        ld      hl, 1
        ld      (blk + 14), hl
        ld      de, BACK
        ld      c, 1Ah
        call    BDOS
        ld      hl, 400
        ld      de, blk
        ld      c, 27h
        call    BDOS
        cp      1
        jp      nz, failstep
        ld      de, 300
        call    same
        ld      hl, BACK
        ld      bc, 300
        ld      de, PATTERN
        call    compare
        ; 13: renamed to REN.DAT
        STEP    13
        ld      hl, rename
        ld      de, other
        ld      bc, 28
        ldir
        ld      de, other
        ld      c, 17h
        call    ok
        ; 14: TMP.DAT created, deleted, then not there to open
        STEP    14
        ld      de, tmp
        call    clear
        ld      c, 16h
        call    ok
        ld      de, tmp
        ld      c, 13h
        call    ok
        ld      de, tmp
        call    clear
        ld      c, 0Fh
        call    BDOS
        inc     a
        jp      nz, failstep
        ; 15: a search for ????????.DAT finds two files
        STEP    15
        ld      de, BACK
        ld      c, 1Ah
        call    BDOS
        ld      de, any
        ld      c, 11h
        call    ok
        ld      de, any
        ld      c, 12h
        call    ok
        ld      de, any
        ld      c, 12h
        call    BDOS
        inc     a
        jp      nz, failstep
        ; 16: the current drive is A
        STEP    16
        ld      c, 19h
        call    ok
        STEP    17              ; disk reset, drive A chosen: two drives
        ld      c, 0Dh
        call    ok
        ld      e, 0
        ld      c, 0Eh
        call    BDOS
        cp      2
        jp      nz, failstep
        STEP    18              ; allocation: 2 sectors of 512 a cluster, 713 clusters, some free
        ld      e, 0
        ld      c, 1Bh
        call    BDOS
        cp      2
        jp      nz, failstep
        push    hl
        push    de
        ld      h, b
        ld      l, c
        ld      de, 512
        call    same
        pop     hl
        ld      de, 713
        call    same
        pop     hl
        ld      a, h
        or      l
        jp      z, failstep
        STEP    19              ; 15 June 2099 (far from the clock), read back; 13 months refused
        ld      hl, 2099
        ld      de, 060Fh
        ld      c, 2Bh
        call    ok
        ld      c, 2Ah
        call    BDOS
        ld      de, 2099
        call    same
        ld      c, 2Ah          ; again, for the month and day
        call    BDOS
        ex      de, hl
        ld      de, 060Fh
        call    same
        ld      hl, 2099
        ld      de, 0D01h
        ld      c, 2Bh
        call    BDOS
        inc     a
        jp      nz, failstep
        STEP    20              ; 10:20:30, read back (the seconds may have moved on by one)
        ld      hl, 0A14h
        ld      de, 1E00h
        ld      c, 2Dh
        call    ok
        ld      c, 2Ch
        call    BDOS
        ld      de, 0A14h
        call    same
        STEP    21              ; a file made now carries that date (checked by the host)
        ld      de, dated
        call    clear
        ld      c, 16h
        call    ok
        ld      de, dated
        ld      c, 10h
        call    ok
        xor     a
        jp      finish          ; status 0: all went well

; Clears the FCB at DE after its drive and name (the 25 bytes from 12).
clear:  push    de
        ld      hl, 12
        add     hl, de
        ld      b, 25
clr:    ld      (hl), 0
        inc     hl
        djnz    clr
        pop     de
        ret

; Ends the run with status A.
finish: ld      b, a
        ld      a, 30h
        out     (2Eh), a
        ld      a, b
        out     (2Fh), a
stop:   jr      stop

seqname:
seq:    db      1, "SEQ     DAT"
        ds      25, 0
other:  ds      37, 0
blk:    db      1, "BLK     DAT"
        ds      25, 0
tmp:    db      0, "TMP     DAT"
        ds      25, 0
any:    db      1, "????????DAT"
        ds      25, 0
dated:  db      1, "DATED   DAT"
        ds      25, 0
rename: db      1, "BLK     DAT", 0, 0, 0, 0
        db      1, "REN     DAT"
