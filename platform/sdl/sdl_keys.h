// SPDX-License-Identifier: GPL-3.0-or-later
// SDL key events as the PC keyboard would have sent them: scan code set 1.
#pragma once
#include <SDL.h>

#include <cstdint>

// Stores the set 1 bytes of one key transition (E0 prefix included) in out
// and returns their count; 0 for keys the PC keyboard does not have.
int ScanCodeBytes(SDL_Scancode key, bool pressed, uint8_t out[2]);
