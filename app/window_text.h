// What the window says before and around the picture: its title (machine and
// cartridge) and the start prompt in place of a black picture.
#pragma once

struct Machine;

// "Tavo — MSX2 — game.rom": the model and the cartridge the user gave.
void ShowWindowTitle(Machine& m);
// The prompt's line in the window, drawn with the machine's own character set.
void ShowStartPromptInWindow(Machine& m);
