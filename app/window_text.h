// SPDX-License-Identifier: GPL-3.0-or-later
// What the window says before and around the picture: its title (machine and
// cartridge) and the start prompt in place of a black picture.
#pragma once

struct Machine;

// "Tavo - MSX2 - game.rom": the model and the cartridge in slot A.
void ShowWindowTitle(Machine& m);
// Hands the machine's character set to the host, for the text it draws.
void ShowFontToHost(Machine& m);
// The prompt's line in the window, drawn with the machine's own character set.
void ShowStartPromptInWindow(Machine& m);
