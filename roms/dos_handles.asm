; SPDX-License-Identifier: GPL-3.0-or-later
; A .COM program that works the DOS's file-handle functions and ends
; through function 62h: code 0 when every answer was right, else the number
; of the first step that went wrong. It leaves for the host to check:
;   HANDLE.DAT   300 bytes: byte i is (i xor 5Ah), bytes 100-109 "0123456789"
;   SUB\INNER.TXT  "inside" (also found by an FCB open while SUB is current)

BDOS    equ     0005h
PATTERN equ     4000h           ; 300 bytes
BACK    equ     4200h           ; what is read back (up to 400)
INFO    equ     4400h           ; a file info block

        org     0100h

        jp      start

        include "dos_checks.inc"

start:  ld      hl, PATTERN
        ld      bc, 300
        call    pattern

        STEP    1               ; create HANDLE.DAT
        ld      de, name
        call    create
        STEP    2               ; 300 bytes written
        ld      de, PATTERN
        ld      hl, 300
        ld      c, 49h
        call    withb
        ld      de, 300
        call    same
        STEP    3               ; back to byte 100
        xor     a
        ld      de, 0
        ld      hl, 100
        ld      c, 4Ah
        call    withb
        ld      de, 100
        call    same
        STEP    4               ; ten digits over it
        ld      de, digits
        ld      hl, 10
        ld      c, 49h
        call    withb
        STEP    5               ; the end is at 300
        ld      a, 2
        ld      de, 0
        ld      hl, 0
        ld      c, 4Ah
        call    withb
        ld      de, 300
        call    same
        STEP    6
        ld      c, 45h
        call    withb
        STEP    7               ; opened again
        ld      de, name
        xor     a
        ld      c, 43h
        call    ok
        ld      a, b
        ld      (handle), a
        STEP    8               ; 400 asked, 300 come, as written
        ld      de, BACK
        ld      hl, 400
        ld      c, 48h
        call    withb
        ld      de, 300
        call    same
        ld      hl, PATTERN + 100   ; the pattern as it should now be
        ld      de, digits
        ex      de, hl
        ld      bc, 10
        ldir
        ld      hl, BACK
        ld      de, PATTERN
        ld      bc, 300
        call    compare
        STEP    9               ; then the end of the file
        ld      de, BACK
        ld      hl, 10
        ld      c, 48h
        ld      a, (handle)
        ld      b, a
        call    BDOS
        cp      0C7h
        jp      nz, failstep
        STEP    10
        ld      c, 45h
        call    withb
        STEP    11              ; a directory, and into it
        ld      de, subdir
        xor     a
        ld      b, 10h
        ld      c, 44h
        call    ok
        ld      de, subdir
        ld      c, 5Ah
        call    ok
        STEP    12              ; the current directory is SUB
        ld      b, 0
        ld      de, BACK
        ld      c, 59h
        call    ok
        ld      hl, BACK
        ld      de, subdir
        ld      bc, 4
        call    compare
        STEP    13              ; INNER.TXT in it
        ld      de, inner
        call    create
        ld      de, inside
        ld      hl, 6
        ld      c, 49h
        call    withb
        ld      c, 45h
        call    withb
        STEP    16              ; an FCB open finds it in the current directory too
        ld      de, innerfcb
        ld      c, 0Fh
        call    ok
        ld      hl, (innerfcb + 16)
        ld      de, 6
        call    same
        STEP    14              ; back to the root; SUB\*.* finds INNER.TXT alone
        ld      de, root
        ld      c, 5Ah
        call    ok
        ld      de, subany
        ld      b, 0
        ld      ix, INFO
        ld      c, 40h
        call    ok
        ld      hl, INFO + 1
        ld      de, inner
        ld      bc, 10
        call    compare
        ld      hl, (INFO + 21)
        ld      de, 6
        call    same
        ld      ix, INFO
        ld      c, 41h
        call    BDOS
        cp      0D7h
        jp      nz, failstep
        STEP    15              ; a name that is not there
        ld      de, nosuch
        xor     a
        ld      c, 43h
        call    BDOS
        cp      0D7h
        jp      nz, failstep
        xor     a               ; all went well
        jr      finish

; Creates the file named at DE and keeps its handle.
create: xor     a
        ld      b, 0
        ld      c, 44h
        call    ok
        ld      a, b
        ld      (handle), a
        ret

; Calls the DOS with the handle in B; the step fails unless A = 0.
withb:  push    af
        ld      a, (handle)
        ld      b, a
        pop     af
        jp      ok

finish: ld      b, a
        ld      c, 62h
        call    BDOS
        jr      $

handle: db      0
name:   db      "HANDLE.DAT", 0
digits: db      "0123456789"
subdir: db      "SUB", 0
inner:  db      "INNER.TXT", 0
inside: db      "inside"
root:   db      5Ch, 0
subany: db      "SUB", 5Ch, "*.*", 0
nosuch: db      "NOSUCH.DAT", 0
innerfcb:
        db      0, "INNER   TXT"
        ds      25, 0
