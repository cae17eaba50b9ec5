; SPDX-License-Identifier: GPL-3.0-or-later
; The picture of picture.inc as a .COM program: RAM in page 0, so the BIOS
; is called in its slot through CALSLT (001Ch), as DOS programs do.

EXPTBL  equ     0FCC1h          ; the main ROM's slot
CALSLT  equ     001Ch

BIOS    macro   entry
        ld      iy, (EXPTBL - 1)
        ld      ix, entry
        call    CALSLT
        endm

        org     0100h

        include "picture.inc"
