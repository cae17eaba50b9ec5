; A small cartridge for the symbol file samples.
CHPUT:  equ 00A2h
score   equ 0C000h
        org 4000h
        db "AB"
        dw start
        ds 12
start:  ld hl,message
        public print
print:  ld a,(hl)
        or a
        ret z
_next:  call CHPUT
        inc hl
        jr print
        public message
message: db "Hi",0
        proc
        local loop
count:  ld b,10
loop:   djnz loop
        ret
        endp
