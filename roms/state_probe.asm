; SPDX-License-Identifier: GPL-3.0-or-later
; A MegaROM that keeps every chip of the machine busy at once, for the saved
; state tests: a state taken at any frame must carry everything the rest of
; the run depends on. Every frame (counted by its own interrupt handler):
; - page 8000h shows the next data block, whose signature byte joins the sum;
; - PHYDIO reads the next sector of drive A, whose bytes join the sum;
; - the PSG plays tone A under a continuous envelope and noise on B, with new
;   periods every frame;
; - the SCC's channel 1 changes its pitch and one sample of its wave;
; - the FM-PAC's channel 0 plays a new note every eight frames, in rhythm
;   mode with the bass drum, snare drum and high-hat keyed with it;
; - MSX2 and MSX2+: SCREEN 5 with a line interrupt at line 96 that changes
;   the backdrop colour; an HMMC transfer of 32 x 32 pixels is fed 64 bytes a
;   frame (so one is under way at almost every frame's end), and between two
;   transfers a LINE and an LMMV in colours of the sum;
; - the next byte of the tape, the clock chip's seconds (MSX2 and MSX2+) and
;   the R register join the sum, and the PSG's tone period read back;
; - MSX2 and MSX2+: a palette entry changes colour every frame, a new entry
;   every eight frames;
; - MSX1: SCREEN 1, the frame count and the sum shown as hex digits.
;
; Assembled once per part: PART = 0 the code (16 KB at 4000h), PART = 2 to 7
; an 8 KB data block each, whose first byte is its signature 17 x PART + 3;
; joined in order into a 64 KB image. MAPPER picks the bank registers:
; 1 Konami with SCC (-rom 2), 2 ASCII 8 KB (-rom 4), 3 ASCII 16 KB (-rom 5).

CHGMOD  equ     005Fh
TAPION  equ     00E1h
TAPIN   equ     00E4h
PHYDIO  equ     4010h
VERSION equ     002Dh           ; 0 MSX1, 1 MSX2, 2 MSX2+

TRAMP   equ     0D000h          ; PHYDIO with the disk ROM in page 1
SECBUF  equ     0D200h
STACK   equ     0DFF0h
VARS    equ     0E000h
MODEL   equ     VARS + 0
FRAMES  equ     VARS + 2        ; counted by the interrupt handler
SEEN    equ     VARS + 4        ; the last frame the main loop served
SUM     equ     VARS + 6
SECTOR  equ     VARS + 8
LINECOL equ     VARS + 10
FEED    equ     VARS + 12       ; HMMC bytes still to send
SAVE_A8 equ     VARS + 14
SAVE_SUB equ    VARS + 15
CMDBUF  equ     VARS + 16       ; R#32-R#46 of the next command
TAPEON  equ     VARS + 31
VECTORS equ     0E100h          ; 257 bytes of 0E3h: IM 2 jumps to 0E3E3h
ISR     equ     0E3E3h

        if      MAPPER = 1
DATAREG equ     9000h           ; the block at 8000h
SCCBANK equ     3Fh
        else
DATAREG equ     7000h
        endif

        if      PART = 0

        org     4000h
        db      "AB"
        dw      init
        ds      12, 0

init:   di
        ld      sp, STACK
        include "page2_own_slot.inc"
        ld      a, (VERSION)
        ld      (MODEL), a
        ld      hl, VARS + 2
        ld      de, VARS + 3
        ld      bc, 0FFh
        ld      (hl), 0
        ldir
        ld      hl, tramp
        ld      de, TRAMP
        ld      bc, tramp_end - tramp
        ldir
        ld      hl, isr
        ld      de, ISR
        ld      bc, isr_stop - isr
        ldir
        ld      hl, VECTORS
        ld      de, VECTORS + 1
        ld      bc, 256
        ld      (hl), 0E3h
        ldir
        ld      a, (MODEL)
        or      a
        jr      nz, msx2
        ld      a, 1
        call    CHGMOD
        di
        ld      hl, vdp1
        call    regs
        jr      sound
msx2:   ld      hl, vdp2
        call    regs
        ld      hl, clear
        call    command
sound:  ld      hl, psg
psgset: ld      a, (hl)
        inc     a
        jr      z, scc
        dec     a
        out     (0A0h), a
        inc     hl
        ld      a, (hl)
        out     (0A1h), a
        inc     hl
        jr      psgset
scc:
        if      MAPPER = 1
        ld      a, SCCBANK
        ld      (DATAREG), a
        ld      hl, 9800h       ; channel 1: a sawtooth
        ld      b, 32
        ld      a, 80h
saw:    ld      (hl), a
        add     a, 8
        inc     hl
        djnz    saw
        ld      a, 0Fh
        ld      (988Ah), a
        ld      a, 1
        ld      (988Fh), a
        endif
        ld      a, VECTORS >> 8
        ld      i, a
        im      2
        ei

main:   ld      hl, (FRAMES)
        ld      de, (SEEN)
        or      a
        sbc     hl, de
        jr      z, main
        add     hl, de
        ld      (SEEN), hl
        call    bank
        call    disk
        call    tape
        call    clock
        ld      a, r
        call    addsum
        call    tones
        ld      a, (MODEL)
        or      a
        call    z, show1
        ld      a, (MODEL)
        or      a
        call    nz, draw
        jr      main

; The signature of the data block chosen a frame ago joins the sum; then the
; next block goes to 8000h.
bank:   ld      a, (8000h)
        call    addsum
        ld      a, (SEEN)
        and     3
        if      MAPPER = 3
        cp      3
        jr      nz, bank16
        xor     a
bank16: inc     a               ; 16 KB banks 1-3
        else
        add     a, 2            ; 8 KB blocks 2-5
        endif
        ld      (DATAREG), a
        ret

; The next byte of the tape (after its first header), when there is one.
tape:   ld      a, (TAPEON)
        or      a
        jr      nz, tape1
        inc     a
        ld      (TAPEON), a
        call    TAPION
        ret     c
tape1:  call    TAPIN
        ret     c
        jr      addsum

; MSX2 and MSX2+: the clock's seconds join the sum.
clock:  ld      a, (MODEL)
        or      a
        ret     z
        xor     a
        out     (0B4h), a
        in      a, (0B5h)
        and     0Fh
        jr      addsum

; The next sector of drive A into SECBUF; its bytes join the sum.
disk:   ld      de, (SECTOR)
        inc     de
        ld      a, d
        cp      5               ; 1280 sectors, then from the start
        jr      c, disk1
        ld      de, 0
disk1:  ld      (SECTOR), de
        ld      hl, SECBUF
        ld      bc, 01F9h
        xor     a
        call    TRAMP
        ei
        ld      hl, SECBUF
        ld      bc, 0
        ld      e, 0
disk2:  ld      a, (hl)
        add     a, c
        ld      c, a
        inc     hl
        dec     e
        jr      nz, disk2
        ld      a, c
addsum: ld      hl, (SUM)
        ld      e, a
        ld      d, 0
        add     hl, de
        add     hl, hl
        jr      nc, addsum1
        inc     hl
addsum1:
        ld      (SUM), hl
        ret

; PSG, SCC and FM-PAC: new pitches from the frame count. The PSG's tone A
; period of the frame before joins the sum.
tones:  xor     a
        out     (0A0h), a
        in      a, (0A2h)
        call    addsum
        ld      a, (SEEN)
        ld      b, a
        di
        xor     a               ; tone A
        out     (0A0h), a
        ld      a, b
        add     a, a
        add     a, 40h
        out     (0A1h), a
        ld      a, 6            ; noise period
        out     (0A0h), a
        ld      a, b
        and     1Fh
        out     (0A1h), a
        ld      a, 11           ; envelope period, fine
        out     (0A0h), a
        ld      a, b
        out     (0A1h), a
        ld      a, b
        and     3Fh
        jr      nz, tones1
        ld      a, 13           ; the envelope again every 64 frames
        out     (0A0h), a
        ld      a, 0Eh
        out     (0A1h), a
tones1: ei
        if      MAPPER = 1
        ld      a, SCCBANK
        ld      (DATAREG), a
        ld      a, b
        ld      (9880h), a      ; channel 1's period
        ld      a, b
        and     1Fh
        ld      l, a
        ld      h, 98h
        ld      (hl), b         ; one sample of its wave
        endif
        ld      a, b
        and     7
        ret     nz
        ld      c, 20h          ; key off, then the next note with the key on
        xor     a
        call    fm
        ld      c, 0Eh          ; rhythm mode, its five sounds off
        ld      a, 20h
        call    fm
        ld      c, 30h          ; instrument 3, full volume
        ld      a, 30h
        call    fm
        ld      c, 10h
        ld      a, b
        rrca
        rrca
        rrca
        and     1Fh
        add     a, 0A0h
        call    fm
        ld      c, 17h          ; the high-hat's and snare drum's pitch
        ld      a, b
        call    fm
        ld      c, 27h          ; block 2
        ld      a, 05h
        call    fm
        ld      c, 20h
        ld      a, 18h
        call    fm
        ld      c, 0Eh          ; the bass drum, snare drum and high-hat on
        ld      a, 39h
fm:     push    af
        ld      a, c
        out     (7Ch), a
        pop     af
        out     (7Dh), a
        ret

; MSX1: the frame count and the sum as hex digits on line 10 of SCREEN 1.
show1:  di
        ld      a, 40h
        out     (99h), a
        ld      a, 40h + 19h
        out     (99h), a
        ld      a, (SEEN + 1)
        call    hex
        ld      a, (SEEN)
        call    hex
        ld      a, ' '
        out     (98h), a
        ld      a, (SUM + 1)
        call    hex
        ld      a, (SUM)
        call    hex
        ei
        ret
HEXPORT equ     98h
        include "print_hex.asm"

; MSX2: a new colour for one palette entry; then feed the transfer under
; way; once it is done, a LINE and an LMMV in colours of the sum and the next
; HMMC. Commands are patched in CMDBUF.
draw:   di
        ld      a, (SEEN)       ; entry (frame / 8) mod 16
        rrca
        rrca
        rrca
        and     0Fh
        out     (99h), a
        ld      a, 90h          ; R#16: the palette entry
        out     (99h), a
        ld      a, (SUM)
        and     77h
        out     (9Ah), a
        ld      a, (SUM + 1)
        and     07h
        out     (9Ah), a
        ei
        ld      hl, (FEED)
        ld      a, h
        or      l
        jr      nz, feed
        ld      hl, line
        call    load
        ld      a, (SEEN)
        ld      (CMDBUF + 4), a ; DX
        ld      (CMDBUF + 6), a ; DY
        ld      a, (SUM)
        ld      (CMDBUF + 12), a
        call    start
        ld      hl, fill
        call    load
        ld      a, (SEEN)
        and     70h
        ld      (CMDBUF + 6), a
        ld      a, (SUM + 1)
        ld      (CMDBUF + 12), a
        call    start
        ld      hl, hmmc
        call    load
        ld      a, (SEEN)
        and     0E0h
        ld      (CMDBUF + 4), a
        call    start
        ld      hl, 511
        ld      (FEED), hl
feed:   di
        ld      a, 44 + 80h     ; R#44 without increment
        out     (99h), a
        ld      a, 17 + 80h
        out     (99h), a
        ld      a, 2            ; S#2: TR and CE
        out     (99h), a
        ld      a, 8Fh
        out     (99h), a
        ld      hl, (FEED)
        ld      b, 64
        ld      a, (SUM)
        ld      c, a
feed1:  ld      a, h
        or      l
        jr      z, feed3
        in      a, (99h)
        bit     0, a
        jr      z, feed4        ; the command ended: nothing more to send
        rla
        jr      nc, feed1       ; wait until the VDP takes the next byte
        ld      a, c
        add     a, b
        out     (9Bh), a
        dec     hl
        djnz    feed1
        jr      feed3
feed4:  ld      hl, 0
feed3:  ld      (FEED), hl
        xor     a
        out     (99h), a
        ld      a, 8Fh
        out     (99h), a
        ei
        ret

load:   ld      de, CMDBUF
        ld      bc, 15
        ldir
        ret
start:  ld      hl, CMDBUF
        jr      command

; Writes the register pairs at HL (value, register + 80h) up to FFh.
regs:   ld      a, (hl)
        cp      0FFh
        ret     z
        out     (99h), a
        inc     hl
        ld      a, (hl)
        out     (99h), a
        inc     hl
        jr      regs

; R#32-R#46 from the 15 bytes at HL: the command starts with the last.
command:
        di
        ld      a, 32
        out     (99h), a
        ld      a, 17 + 80h
        out     (99h), a
        ld      bc, 15 * 256 + 9Bh
        otir
        ei
        ret

vdp1:   db      0E0h, 81h, 0FFh
vdp2:   db      16h, 80h, 60h, 81h, 1Fh, 82h, 0EFh, 85h, 00h, 8Bh, 0Ah, 88h, 02h, 89h
        db      96, 93h, 00h, 97h, 01h, 87h, 00h, 8Eh, 00h, 8Fh, 0FFh
; SX, SY, DX, DY, NX, NY, CLR, ARG, CMD
clear:  dw      0, 0, 0, 0, 256, 212
        db      00h, 0, 0C0h
line:   dw      0, 0, 0, 120, 90, 40
        db      0, 0, 70h
fill:   dw      0, 0, 200, 0, 40, 14
        db      0, 0, 80h
hmmc:   dw      0, 0, 0, 140, 32, 32
        db      0, 0, 0F0h
psg:    db      7, 0B6h, 8, 10h, 9, 0Ch, 12, 2, 13, 0Eh, 0FFh

; Copied to ISR. MSX2: S#1 tells a line interrupt (a new backdrop colour
; below line 96) from a frame; MSX1 has S#0 only.
isr:    push    af
        ld      a, (MODEL)
        or      a
        jr      z, isr_s0
        ld      a, 1
        out     (99h), a
        ld      a, 8Fh
        out     (99h), a
        in      a, (99h)
        rrca
        jr      nc, isr_frame
        ld      a, (LINECOL)
        inc     a
        and     0Fh
        ld      (LINECOL), a
        out     (99h), a
        ld      a, 87h
        out     (99h), a
isr_frame:
        xor     a
        out     (99h), a
        ld      a, 8Fh
        out     (99h), a
isr_s0: in      a, (99h)
        rlca
        jr      nc, isr_end
        push    hl
        ld      hl, (FRAMES)
        inc     hl
        ld      (FRAMES), hl
        pop     hl
        ld      a, 1
        out     (99h), a
        ld      a, 87h
        out     (99h), a
isr_end:
        pop     af
        ei
        reti
isr_stop:

        include "phydio_call.asm"

        ds      8000h - $, 0FFh

        else

        org     8000h
        db      17 * PART + 3
        ds      0A000h - $, PART

        endif
