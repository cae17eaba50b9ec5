; SPDX-License-Identifier: GPL-3.0-or-later
; Copied to TRAMP: PHYDIO with the caller's registers, the disk ROM shown in
; page 1 meanwhile. Page 3 is RAM of slot 3-2, so FFFFh is the sub-slot
; register.
tramp:  push    af
        in      a, (0A8h)
        ld      (SAVE_A8), a
        ld      a, (0FFFFh)
        cpl
        ld      (SAVE_SUB), a
        and     0F3h
        or      04h
        ld      (0FFFFh), a
        ld      a, (SAVE_A8)
        or      0Ch
        out     (0A8h), a
        pop     af
        call    PHYDIO
        di
        push    af
        ld      a, (SAVE_SUB)
        ld      (0FFFFh), a
        ld      a, (SAVE_A8)
        out     (0A8h), a
        pop     af
        ret
tramp_end:
