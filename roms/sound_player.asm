; SPDX-License-Identifier: GPL-3.0-or-later
; A 16 KB cartridge that plays a script of sound-chip writes against the frame
; clock, for the sound tests. Assembled once per script: SCRIPT = 1 the PSG
; timeline, 2 a steady tone, 3 an SCC tone, 4 the sound-log sequence, 5 a
; scale on each FM-PAC instrument, 6 FM-PAC melody, then its rhythm section,
; 7 the PSG's amplitude steps and envelopes, 8 the SCC's pitches and volumes,
; 9 the chips side by side, 10 registers changing under a sounding tone, 11
; the YM2413's volumes, envelopes, pitch changes and a scale.
;
; With interrupts off (no BIOS handler writes the PSG or clicks), it selects
; its own slot for page 2 too, so that 9800h-98FFh reaches the SCC, turns the
; VDP's frame interrupt on (so frames are counted), waits for a frame to
; begin, then plays the script. Each entry is a frame count to wait (the VDP's
; frame flag in S#0, polled) and one write: kind 0 PSG register, 1 SCC
; register, 2 FM-PAC register, 3 PPI port C; kind FFh ends the script.

PSG     equ     0
SCC     equ     1
FM      equ     2
PPI     equ     3
FINISH  equ     0FFh
RG1SAV  equ     0F3E0h          ; the BIOS's copy of VDP register 1

        org     4000h
        db      "AB"
        dw      init
        ds      12, 0

init:   di
        include "page2_own_slot.inc"
        ld      a, (RG1SAV)     ; frame interrupt on
        or      20h
        out     (99h), a
        ld      a, 81h
        out     (99h), a
        in      a, (99h)        ; forget a frame that has already passed
        call    frame
        ld      hl, script

next:   ld      e, (hl)
        inc     hl
        ld      d, (hl)
        inc     hl
wait:   ld      a, d
        or      e
        jr      z, act
        call    frame
        dec     de
        jr      wait
act:    ld      a, (hl)
        inc     hl
        ld      b, (hl)
        inc     hl
        ld      c, (hl)
        inc     hl
        cp      PSG
        jr      z, psg
        cp      SCC
        jr      z, scc
        cp      FM
        jr      z, fm
        cp      PPI
        jr      z, ppi
done:   jr      done

psg:    ld      a, b
        out     (0A0h), a
        ld      a, c
        out     (0A1h), a
        jr      next
scc:    ld      d, 98h
        ld      e, b
        ld      a, c
        ld      (de), a
        jr      next
fm:     ld      a, b
        out     (7Ch), a
        ld      a, c
        out     (7Dh), a
        jr      next
ppi:    ld      a, c
        out     (0AAh), a
        jr      next

; Waits until the VDP starts its next frame (S#0 bit 7, cleared by the read).
frame:  in      a, (99h)
        rlca
        jr      nc, frame
        ret

; Script entries that write SCC channel 1's waveform: a sine with a third
; harmonic, or a square wave (7Fh, then 80h).
scc_sine macro
index   defl    0
        irp     sample, 0, 37, 67, 84, 88, 82, 70, 59, 55, 59, 70, 82, 88, 84, 67, 37, 0, 219, 189, 172, 168, 174, 186, 197, 201, 197, 186, 174, 168, 172, 189, 219
        dw      0
        db      SCC, index, sample
index   defl    index + 1
        endm
        endm

scc_square macro
index   defl    0
        rept    32
        dw      0
        db      SCC, index, 7Fh + (index / 16)
index   defl    index + 1
        endm
        endm

script:
        if      SCRIPT = 1
; 25 frames each: silence, tone A, B and C at period 254 (440 Hz), tone A at
; period 1 and 0, noise on A; then 40 frames for each envelope shape 0-15 on
; tone A (period 32) with envelope period 1200.
        dw      0
        db      PSG, 0, 254
        dw      0
        db      PSG, 1, 0
        dw      0
        db      PSG, 2, 254
        dw      0
        db      PSG, 3, 0
        dw      0
        db      PSG, 4, 254
        dw      0
        db      PSG, 5, 0
        dw      0
        db      PSG, 7, 0BEh
        dw      25
        db      PSG, 8, 15
        dw      25
        db      PSG, 8, 0
        dw      0
        db      PSG, 7, 0BDh
        dw      0
        db      PSG, 9, 15
        dw      25
        db      PSG, 9, 0
        dw      0
        db      PSG, 7, 0BBh
        dw      0
        db      PSG, 10, 15
        dw      25
        db      PSG, 10, 0
        dw      0
        db      PSG, 7, 0BEh
        dw      0
        db      PSG, 0, 1
        dw      0
        db      PSG, 8, 15
        dw      25
        db      PSG, 0, 0
        dw      25
        db      PSG, 7, 0B7h
        dw      0
        db      PSG, 6, 16
        dw      25
        db      PSG, 7, 0BEh
        dw      0
        db      PSG, 0, 32
        dw      0
        db      PSG, 11, 0B0h
        dw      0
        db      PSG, 12, 04h
shape   defl    0
        rept    16
        dw      0
        db      PSG, 13, shape
        dw      0
        db      PSG, 8, 10h
        dw      40
        db      PSG, 8, 0
shape   defl    shape + 1
        endm
        dw      0
        db      FINISH, 0, 0
        endif

        if      SCRIPT = 2
        dw      0
        db      PSG, 0, 254
        dw      0
        db      PSG, 1, 0
        dw      0
        db      PSG, 7, 0BEh
        dw      0
        db      PSG, 8, 15
        dw      0
        db      FINISH, 0, 0
        endif

        if      SCRIPT = 3
; SCC channel 1: a sine with a third harmonic, period 254, volume 15.
        scc_sine
        dw      0
        db      SCC, 80h, 254
        dw      0
        db      SCC, 81h, 0
        dw      0
        db      SCC, 8Ah, 15
        dw      0
        db      SCC, 8Fh, 1
        dw      0
        db      FINISH, 0, 0
        endif

        if      SCRIPT = 4
; The sound-log sequence: two writes in one frame, writes the log leaves out
; (PSG 14 and 15, SCC 90h, FM 40h), and delays of 1, 256, 257, 600 and 5
; frames.
        dw      0
        db      PSG, 0, 5Ah
        dw      0
        db      PSG, 1, 01h
        dw      1
        db      PSG, 14, 00h
        dw      0
        db      PSG, 15, 8Fh
        dw      0
        db      PSG, 8, 0Fh
        dw      256
        db      SCC, 8Fh, 1Fh
        dw      257
        db      SCC, 00h, 80h
        dw      600
        db      FM, 30h, 12h
        dw      2
        db      FM, 40h, 00h
        dw      0
        db      SCC, 90h, 00h
        dw      3
        db      PSG, 13, 0Eh
        dw      0
        db      FM, 3Fh, 01h
        dw      0
        db      FINISH, 0, 0
        endif

        if      SCRIPT = 5
; The user instrument first gets a plain sine-like patch. Then for each
; instrument i = 1..15 and last 0 (the user instrument, which channel 0 only
; loads when it changes to it) on channel i mod 9 at volume 0: A3, C4 and E4
; in block 3 (F-numbers 290, 345, 435), each 3 frames after the last, held
; 12 frames. Last, the organ on channel 0 holds A4 for 45 frames, its volume
; nibble going 0, 4, 8 every 15 frames, then the key goes off for 30 frames.
reg     defl    0
        irp     value, 21h, 21h, 20h, 00h, 0F0h, 0F0h, 0Fh, 0Fh
        dw      0
        db      FM, reg, value
reg     defl    reg + 1
        endm
inst    defl    1
        rept    16
chan    defl    inst mod 9
        dw      0
        db      FM, 30h + chan, inst * 16
        irp     fnum, 290, 345, 435
        dw      3
        db      FM, 10h + chan, fnum and 0FFh
        dw      0
        db      FM, 20h + chan, 16h + (fnum shr 8)
        dw      12
        db      FM, 20h + chan, 06h + (fnum shr 8)
        endm
inst    defl    (inst + 1) and 15
        endm
        dw      3
        db      FM, 30h, 80h
        dw      0
        db      FM, 10h, 290 and 0FFh
        dw      0
        db      FM, 20h, 19h
        dw      15
        db      FM, 30h, 84h
        dw      15
        db      FM, 30h, 88h
        dw      15
        db      FM, 20h, 09h
        dw      30
        db      FINISH, 0, 0
        endif

        if      SCRIPT = 6
; The piano on channel 0 plays A4 for 30 frames; 20 frames later the rhythm
; section starts (drum F-numbers on channels 6-8, volumes 0) and strikes the
; bass drum, the snare, the tom, the cymbal and the high-hat in turn, each
; held 10 frames and released for 10.
        dw      0
        db      FM, 30h, 30h
        dw      0
        db      FM, 10h, 290 and 0FFh
        dw      0
        db      FM, 20h, 19h
        dw      30
        db      FM, 20h, 09h
        dw      20
        db      FM, 16h, 20h
        dw      0
        db      FM, 26h, 05h
        dw      0
        db      FM, 17h, 50h
        dw      0
        db      FM, 27h, 05h
        dw      0
        db      FM, 18h, 0C0h
        dw      0
        db      FM, 28h, 01h
        dw      0
        db      FM, 36h, 00h
        dw      0
        db      FM, 37h, 00h
        dw      0
        db      FM, 38h, 00h
        dw      0
        db      FM, 0Eh, 20h
        irp     drum, 10h, 08h, 04h, 02h, 01h
        dw      10
        db      FM, 0Eh, 20h + drum
        dw      10
        db      FM, 0Eh, 20h
        endm
        dw      10
        db      FINISH, 0, 0
        endif

        if      SCRIPT = 7
; Tone A at period 254 (440 Hz) at amplitudes 15 down to 0, 10 frames each.
; Then tone and noise off with the envelope on A at period 16: shape 8 (a
; falling saw, 437 Hz) and shape 10 (a triangle, 218.5 Hz), 25 frames each,
; and 10 frames of silence. Last, tone A at period 32 (3495.6 Hz) under shape
; 14 at envelope period 50 (ramps of 7.15 ms) for 25 frames.
        dw      0
        db      PSG, 0, 254
        dw      0
        db      PSG, 1, 0
        dw      0
        db      PSG, 7, 0BEh
amp     defl    15
        rept    16
        dw      0
        db      PSG, 8, amp
        dw      10
        db      PSG, 0, 254
amp     defl    amp - 1
        endm
        dw      0
        db      PSG, 7, 0BFh
        dw      0
        db      PSG, 11, 16
        dw      0
        db      PSG, 12, 0
        dw      0
        db      PSG, 13, 8
        dw      0
        db      PSG, 8, 10h
        dw      25
        db      PSG, 13, 10
        dw      25
        db      PSG, 8, 0
        dw      10
        db      PSG, 0, 32
        dw      0
        db      PSG, 7, 0BEh
        dw      0
        db      PSG, 11, 50
        dw      0
        db      PSG, 13, 14
        dw      0
        db      PSG, 8, 10h
        dw      25
        db      PSG, 8, 0
        dw      5
        db      FINISH, 0, 0
        endif

        if      SCRIPT = 8
; SCC channel 1 plays a square wave (7Fh, then 80h) at volume 15 with
; periods 16, 63, 254 and 509, 25 frames each; then at period 254 its
; volume goes 15, 10, 5, 10 frames each; then it is switched off.
        scc_square
        dw      0
        db      SCC, 8Ah, 15
        dw      0
        db      SCC, 8Fh, 1
        irp     period, 16, 63, 254, 509
        dw      0
        db      SCC, 81h, period shr 8
        dw      0
        db      SCC, 80h, period and 0FFh
        dw      25
        db      SCC, 8Fh, 1
        endm
        dw      0
        db      SCC, 81h, 0
        dw      0
        db      SCC, 80h, 254
        irp     volume, 15, 10, 5
        dw      0
        db      SCC, 8Ah, volume
        dw      10
        db      SCC, 8Fh, 1
        endm
        dw      0
        db      SCC, 8Fh, 0
        dw      5
        db      FINISH, 0, 0
        endif

        if      SCRIPT = 9
; Each chip alone at its loudest for 25 frames, 10 frames apart: the PSG's
; tone A at period 254 (440.4 Hz) at amplitude 15; SCC channel 1's square
; wave at period 253 (440.4 Hz) at volume 15; the FM-PAC's flute (instrument
; 4) at volume 0 on A4. Then the rhythm section is set up, and 20 frames
; later the bass drum is struck for 10 frames; 10 frames after it the PSG's
; tone sounds again for 10 frames.
        dw      0
        db      PSG, 0, 254
        dw      0
        db      PSG, 1, 0
        dw      0
        db      PSG, 7, 0BEh
        dw      0
        db      PSG, 8, 15
        dw      25
        db      PSG, 8, 0
        scc_square
        dw      0
        db      SCC, 80h, 253
        dw      0
        db      SCC, 81h, 0
        dw      0
        db      SCC, 8Ah, 15
        dw      10
        db      SCC, 8Fh, 1
        dw      25
        db      SCC, 8Fh, 0
        dw      0
        db      FM, 30h, 40h
        dw      0
        db      FM, 10h, 290 and 0FFh
        dw      10
        db      FM, 20h, 19h
        dw      25
        db      FM, 20h, 09h
        dw      0
        db      FM, 16h, 20h
        dw      0
        db      FM, 26h, 05h
        dw      0
        db      FM, 36h, 00h
        dw      0
        db      FM, 0Eh, 20h
        dw      20
        db      FM, 0Eh, 30h
        dw      10
        db      FM, 0Eh, 20h
        dw      10
        db      PSG, 8, 15
        dw      10
        db      PSG, 8, 0
        dw      20
        db      FINISH, 0, 0
        endif

        if      SCRIPT = 10
; Tone A at period 100 and amplitude 12 with SCC channel 1's sine (the wave
; of script 3) at period 150 and volume 12 hold for 20 frames; then for 50
; frames both change every frame: the tone's period steps up by 1 and its
; amplitude goes 11 and 12 in turn, the SCC's period steps down by 1 and its
; volume goes 11 and 12 in turn. Then 10 frames of silence, and tone A alone
; at period 11 (10169 Hz), amplitude 15, for 50 frames.
        dw      0
        db      PSG, 0, 100
        dw      0
        db      PSG, 1, 0
        dw      0
        db      PSG, 7, 0BEh
        dw      0
        db      PSG, 8, 12
        scc_sine
        dw      0
        db      SCC, 80h, 150
        dw      0
        db      SCC, 81h, 0
        dw      0
        db      SCC, 8Ah, 12
        dw      0
        db      SCC, 8Fh, 1
        dw      19
        db      PSG, 0, 100
step    defl    1
        rept    50
        dw      1
        db      PSG, 0, 100 + step
        dw      0
        db      PSG, 8, 12 - (step and 1)
        dw      0
        db      SCC, 80h, 150 - step
        dw      0
        db      SCC, 8Ah, 12 - (step and 1)
step    defl    step + 1
        endm
        dw      1
        db      PSG, 8, 0
        dw      0
        db      SCC, 8Fh, 0
        dw      10
        db      PSG, 0, 11
        dw      0
        db      PSG, 8, 15
        dw      50
        db      PSG, 8, 0
        dw      5
        db      FINISH, 0, 0
        endif

        if      SCRIPT = 11
; The YM2413 itself, on channel 0 with the user instrument made a plain sine
; (modulator at total level 63, carrier multiple 15: about 1453 Hz at
; F-number 511, block 1, where the rates are the registers' times 4):
; from frame 0, attack 15, volumes 0 to 6, 10 frames each, then key-off;
; from frame 80, attack rate 4 held 25 frames, from 115 attack rate 6 held
; 10; from 130 decay rate 6 to sustain level 15, held 30; from 165 decay
; rate 9, held 10; from 180 release rate 7, key-off at 190; from 220 release
; rate 15 with the sustain bit, key-off at 230 (release rate 5). From 285
; the carrier at multiple 1 plays F-number 290, block 3 (220 Hz): at 295 the
; F-number becomes 325, at 305 the block 4, at 315 both go back; key-off at
; 325. From 335 the scale: instruments 1 to 15, then the user instrument
; (given a patch of its own), each on channel k mod 9 at volume 0 playing the
; k-th note of the C major scale from C3 to D5 for 30 frames, 35 frames
; apart.
fm_write macro  frames, register, value
        dw      frames
        db      FM, register, value
        endm
fm_note macro   chan, inst, fnum, block
        fm_write 0, 30h + chan, inst * 16
        fm_write 0, 10h + chan, fnum and 0FFh
        fm_write 0, 20h + chan, 10h + block * 2 + (fnum shr 8)
        fm_write 30, 20h + chan, block * 2 + (fnum shr 8)
        fm_write 5, 0Eh, 0
        endm
reg     defl    0
        irp     value, 20h, 2Fh, 3Fh, 00h, 0F0h, 0F0h, 00h, 0Fh
        fm_write 0, reg, value
reg     defl    reg + 1
        endm
        fm_write 0, 30h, 00h
        fm_write 0, 10h, 0FFh
        fm_write 0, 20h, 13h
vol     defl    1
        rept    6
        fm_write 10, 30h, vol
vol     defl    vol + 1
        endm
        fm_write 10, 20h, 03h
        fm_write 10, 30h, 00h
        fm_write 0, 05h, 40h
        fm_write 0, 20h, 13h
        fm_write 25, 20h, 03h
        fm_write 10, 05h, 60h
        fm_write 0, 20h, 13h
        fm_write 10, 20h, 03h
        fm_write 5, 05h, 0F6h
        fm_write 0, 07h, 0FFh
        fm_write 0, 20h, 13h
        fm_write 30, 20h, 03h
        fm_write 5, 05h, 0F9h
        fm_write 0, 20h, 13h
        fm_write 10, 20h, 03h
        fm_write 5, 05h, 0F0h
        fm_write 0, 07h, 07h
        fm_write 0, 20h, 13h
        fm_write 10, 20h, 03h
        fm_write 30, 07h, 0Fh
        fm_write 0, 20h, 33h
        fm_write 10, 20h, 23h
        fm_write 50, 20h, 03h
        fm_write 5, 01h, 21h
        fm_write 0, 10h, 290 and 0FFh
        fm_write 0, 20h, 17h
        fm_write 10, 10h, 325 and 0FFh
        fm_write 10, 20h, 19h
        fm_write 10, 10h, 290 and 0FFh
        fm_write 0, 20h, 17h
        fm_write 10, 20h, 07h
reg     defl    0
delay   defl    10
        irp     value, 22h, 21h, 18h, 05h, 0F2h, 0F2h, 24h, 24h
        fm_write delay, reg, value
reg     defl    reg + 1
delay   defl    0
        endm
        fm_note 0, 1, 345, 2
        fm_note 1, 2, 387, 2
        fm_note 2, 3, 435, 2
        fm_note 3, 4, 460, 2
        fm_note 4, 5, 258, 3
        fm_note 5, 6, 290, 3
        fm_note 6, 7, 326, 3
        fm_note 7, 8, 345, 3
        fm_note 8, 9, 387, 3
        fm_note 0, 10, 435, 3
        fm_note 1, 11, 460, 3
        fm_note 2, 12, 258, 4
        fm_note 3, 13, 290, 4
        fm_note 4, 14, 326, 4
        fm_note 5, 15, 345, 4
        fm_note 6, 0, 387, 4
        fm_write 10, 0Eh, 0
        dw      0
        db      FINISH, 0, 0
        endif

        ds      8000h - $, 0FFh
