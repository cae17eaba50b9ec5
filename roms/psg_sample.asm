; SPDX-License-Identifier: GPL-3.0-or-later
; A 16 KB cartridge that plays a 4-bit sample through the PSG's channel A
; amplitude register, as games play speech and drums: tone and noise off on
; every channel, so the amplitude itself is the output. With interrupts off it
; writes one sample every 445 cycles (eight thousand a second), from a table
; of 256 bytes that holds a waveform of 64 samples four times, forever. The
; waveform is a sine with a third harmonic, each sample the amplitude nearest
; to it on the PSG's 3 dB steps.

        org     4000h
        db      "AB"
        dw      init
        ds      12, 0

init:   di
        ld      a, 7            ; tones and noises off (port B output, A input)
        out     (0A0h), a
        ld      a, 0BFh
        out     (0A1h), a
        ld      a, 8            ; channel A's amplitude, from here on
        out     (0A0h), a
        ld      hl, wave
; Every pass costs the same: 8 + 12 + 5 + 8 + 28 x 14 + 9 + 11 cycles with
; the MSX's wait state on each opcode fetch.
play:   ld      a, (hl)
        out     (0A1h), a
        inc     l               ; the table fills a page: it wraps by itself
        ld      b, 29
delay:  djnz    delay
        jp      play

        ds      4100h - $, 0
wave:
        rept    4
        db      13, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14
        db      14, 14, 14, 14, 14, 14, 14, 15, 14, 14, 14, 14, 14, 14, 13, 13
        db      13, 12, 12, 11, 11, 11, 11, 11, 11, 11, 11, 11, 12, 12, 12, 12
        db      12, 11, 11, 11, 10, 10, 10, 9, 9, 10, 10, 11, 11, 12, 12, 13
        endm

        ds      8000h - $, 0FFh
