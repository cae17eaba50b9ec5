; SPDX-License-Identifier: GPL-3.0-or-later
; Included by the probes that report through the printer: writes A to the
; printer data port (91h) as two hexadecimal digits, upper-case.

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
print:  out     (91h), a
        ret
