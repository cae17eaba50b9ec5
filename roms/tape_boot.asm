; SPDX-License-Identifier: GPL-3.0-or-later
; Tavo's own cartridge that starts a binary tape on C-BIOS, which has no BASIC:
; it does what BLOAD"CAS:",R does. Tavo shows it in an empty cartridge slot.
;
; Its INIT hooks H.STKE, which the BIOS calls once every ROM is initialised.
; There it reads the header block (ten D0h bytes, then the six-character name)
; and the data block (load, end and start addresses, then the bytes from load
; to end) through the BIOS tape entries, and starts the program as BASIC
; leaves the machine: the text screen saying "Found:" and the name, page 1
; showing the main ROM, pages 2 and 3 the RAM, the stack the BIOS handed over
; (a program that returns goes back to the BIOS), interrupts enabled. The tape
; stays behind the data block, where the program reads on. Anything else on
; the tape (after a reset it is where the program left it) is said on the
; screen.

INITXT  equ     006Ch
CHPUT   equ     00A2h
TAPION  equ     00E1h
TAPIN   equ     00E4h
TAPIOF  equ     00E7h
H_STKE  equ     0FEDAh
RST30   equ     0F7h            ; CALLF: the slot and the address follow
BINARY  equ     0D0h            ; the ten bytes that open a BLOAD file's header

        org     4000h

        db      "AB"
        dw      init
        dw      0, 0, 0
        ds      6, 0

; Cartridge slots are not expanded: the slot of page 1 is the slot's number.
init:   in      a, (0A8h)
        rrca
        rrca
        and     3
        ld      (H_STKE + 1), a
        ld      hl, load
        ld      (H_STKE + 2), hl
        ld      a, 0C9h
        ld      (H_STKE + 4), a
        ld      a, RST30
        ld      (H_STKE), a
        ret

load:   ld      hl, H_STKE      ; the hook serves once
        ld      b, 5
unhook: ld      (hl), 0C9h
        inc     hl
        djnz    unhook
        call    INITXT

        ; The BIOS entries may change every register but A and F: what must
        ; last is kept on the stack.
        call    TAPION
        jp      c, readError
        ld      b, 10
kind:   push    bc
        call    TAPIN
        pop     bc
        jp      c, readError
        cp      BINARY
        jp      nz, notBinary
        djnz    kind
        ld      hl, found
        call    print
        ld      b, 6
name:   push    bc
        call    TAPIN
        pop     bc
        jp      c, readError
        call    CHPUT
        djnz    name
        ld      hl, newLine
        call    print
        call    TAPIOF

        di                      ; as the BIOS does while it reads the tape
        call    TAPION
        jp      c, readError
        call    word
        jp      c, readError
        push    de              ; load
        call    word
        jp      c, readError
        push    de              ; end
        call    word
        jp      c, readError
        pop     bc              ; end
        pop     hl              ; load
        push    de              ; start
        push    hl
        or      a
        sbc     hl, bc
        pop     hl
        jr      z, bytes
        jp      nc, readError   ; it would end before it begins

bytes:  push    hl
        push    bc
        call    TAPIN
        pop     bc
        pop     hl
        jp      c, readError
        ld      (hl), a
        or      a
        sbc     hl, bc          ; Z at the end address; ADD and INC keep it
        add     hl, bc
        inc     hl
        jr      nz, bytes
        call    TAPIOF
        di

        ; Page 1 shows the main ROM's slot (that of page 0), as under BASIC.
        pop     hl              ; start
        in      a, (0A8h)
        ld      b, a
        and     3
        add     a, a
        add     a, a
        ld      c, a
        ld      a, b
        and     0F3h
        or      c
        ; The switch runs just below the stack, which nothing overwrites while
        ; interrupts are off: OUT (0A8h),A / EI / JP (HL). EI takes effect
        ; after the jump.
        ld      ix, -4
        add     ix, sp
        ld      (ix + 0), 0D3h
        ld      (ix + 1), 0A8h
        ld      (ix + 2), 0FBh
        ld      (ix + 3), 0E9h
        jp      (ix)

; The next two bytes of the tape into DE, low byte first; carry on an error.
word:   call    TAPIN
        ret     c
        push    af
        call    TAPIN
        pop     de              ; D: the first byte
        ret     c
        ld      e, d
        ld      d, a
        ret

notBinary:
        ld      hl, notBinaryText
        jr      fail
readError:
        ld      hl, readErrorText
fail:   call    TAPIOF
        call    print
        ei
stop:   halt
        jr      stop

; The text at HL up to its zero byte.
print:  ld      a, (hl)
        or      a
        ret     z
        call    CHPUT
        inc     hl
        jr      print

found:  db      "Found:", 0
newLine:
        db      0Dh, 0Ah, 0
notBinaryText:
        db      "Not a binary file (BLOAD) here:", 0Dh, 0Ah
        db      "rewind the tape and reset.", 0Dh, 0Ah, 0
readErrorText:
        db      0Dh, 0Ah, "Tape read error:", 0Dh, 0Ah
        db      "rewind the tape and reset.", 0Dh, 0Ah, 0
