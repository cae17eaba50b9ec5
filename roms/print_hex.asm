; SPDX-License-Identifier: GPL-3.0-or-later
; Writes A as two hexadecimal digits, upper-case, to the port HEXPORT that
; the including program defines: the printer data port (91h) for the probes
; that report through the printer, the VDP's VRAM port (98h) for the screen.

hex:    push    af
        rrca
        rrca
        rrca
        rrca
        call    digit
        pop     af
digit:  and     0Fh
        add     a, '0'
        cp      '9' + 1
        jr      c, print
        add     a, 7
print:  out     (HEXPORT), a
        ret
