// The built-in menu: a text dialogue on the console that changes the disk and
// tape images and the processor speed, or ends the emulation.
#pragma once

struct Machine;

// Returns when the user chose back or quit (quit clears RunFlag), or when the
// console input ends.
void RunMenu(Machine& m);
