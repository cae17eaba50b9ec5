/* SPDX-License-Identifier: GPL-3.0-or-later */
/* The C test cartridge (sdcc): once a frame, count the frames and add the
   count to a running total, for the debugger's source-line breakpoints. */
unsigned char frames;
unsigned int total;

static void wait_frame(void) __naked
{
    __asm
        halt
        ret
    __endasm;
}

static void count(void)
{
    frames++;
    total += frames;
}

void main(void)
{
    frames = 0;
    total = 0;
    __asm__("ei");
    for (;;) {
        wait_frame();
        count();
    }
}
