; SPDX-License-Identifier: GPL-3.0-or-later
; A program a boot sector loads to 9000h: the BIOS is in page 0, called
; directly. It draws the picture of picture.inc and stays there.

BIOS    macro   entry
        call    entry
        endm

        org     9000h

        include "picture.inc"
