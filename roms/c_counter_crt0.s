; SPDX-License-Identifier: GPL-3.0-or-later
; The start of the C test cartridge (sdasz80): the cartridge header at
; 4000h, then a stack of its own and main; main never returns.
        .module crt0
        .globl  _main

        .area   _HEADER (ABS)
        .org    0x4000
        .db     0x41, 0x42      ; "AB"
        .dw     init            ; INIT
        .dw     0, 0, 0, 0, 0, 0

        .org    0x4010
init:   di
        ld      sp, #0xF000
        jp      _main

        .area   _CODE
        .area   _DATA
