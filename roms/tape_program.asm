; SPDX-License-Identifier: GPL-3.0-or-later
; A binary program for a tape (BLOAD"CAS:",R): loaded at 9000h, started at
; 9004h, ending with the byte 5Ah. It tells the debug device how it found the
; machine, a letter and + or - a check:
;   I  interrupts enabled
;   P  page 1 shows the slot of page 0 (the main ROM), as under BASIC
;   R  pages 2 and 3 hold RAM
;   S  the stack lies in page 3
;   E  its last byte arrived, and nothing behind it
; then a blank and the four bytes of the tape's next block, read through the
; BIOS tape entries, a line feed, and the exit request with status 7.

DEBUG_MODE      equ     2Eh
DEBUG_DATA      equ     2Fh
TAPION          equ     00E1h
TAPIN           equ     00E4h
TAPIOF          equ     00E7h
PADDING         equ     0A5h    ; what the test's tape holds behind the program

        org     9000h

        db      "TAPE"          ; data before the start address
start:  ld      a, 63h          ; a stream of text, no line feed at the change
        out     (DEBUG_MODE), a

        ld      a, i            ; P/V: the interrupts' enable
        ld      a, 0
        jp      pe, intsOn
        inc     a
intsOn: or      a
        ld      c, 'I'
        call    report

        in      a, (0A8h)
        ld      b, a
        and     3
        ld      c, a
        ld      a, b
        rrca
        rrca
        and     3
        cp      c
        ld      c, 'P'
        call    report

        ld      hl, 8000h
        call    isRam
        jr      nz, notRam
        ld      hl, 0C000h
        call    isRam
notRam: ld      c, 'R'
        call    report

        ld      hl, 0
        add     hl, sp
        ld      a, h
        and     0C0h
        cp      0C0h
        ld      c, 'S'
        call    report

        ld      a, (last)
        cp      5Ah
        jr      nz, notLast
        ld      a, (last + 1)
        cp      PADDING
        jr      nz, lastOk
        or      a               ; NZ: the padding came too
        jr      notLast
lastOk: xor     a
notLast:
        ld      c, 'E'
        call    report

        ld      a, ' '
        out     (DEBUG_DATA), a
        call    TAPION
        jr      c, ended
        ld      b, 4
next:   push    bc
        call    TAPIN
        pop     bc
        jr      c, ended
        out     (DEBUG_DATA), a
        djnz    next
ended:  call    TAPIOF
        ld      a, 0Ah
        out     (DEBUG_DATA), a

        ld      a, 30h          ; the exit request
        out     (DEBUG_MODE), a
        ld      a, 7
        out     (DEBUG_DATA), a
        di
        halt

; Whether the byte at HL keeps what is written there: Z when it does.
isRam:  ld      a, (hl)
        cpl
        ld      (hl), a
        cp      (hl)
        cpl
        ld      (hl), a
        ret

; The letter in C, then + for Z, - otherwise.
report: jr      z, passed
        ld      a, c
        out     (DEBUG_DATA), a
        ld      a, '-'
        out     (DEBUG_DATA), a
        ret
passed: ld      a, c
        out     (DEBUG_DATA), a
        ld      a, '+'
        out     (DEBUG_DATA), a
        ret

last:   db      5Ah
