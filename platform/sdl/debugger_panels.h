// SPDX-License-Identifier: GPL-3.0-or-later
// The debugger's panels in the window (Dear ImGui): registers and flags,
// the disassembly around PC with symbols and breakpoints, the breakpoint
// and watchpoint lists, a memory view of any address as the processor sees
// it or of a slot, RAM segment, cartridge block or the VRAM, the VDP's
// registers and status, the palette, the sprites' attributes and the
// patterns, the PSG's, SCC's and YM2413's registers, and the buttons that
// go on. Everything goes through the debugger's own calls.
#pragma once
#include <cstdint>
#include <string>

struct Machine;
struct DebugSession;

enum class DebuggerAction { None, Continue, StepInto, StepOver, StepOut, RunToCursor, FrameStep, StepBack, ReverseContinue };

struct DebuggerPanels {
    uint16_t cursor = 0;           // the disassembly line chosen (run to cursor)
    bool cursorSet = false;
    char breakText[160] = {};
    char watchText[160] = {};
    char symbolsFile[260] = {};
    char viewText[32] = "cpu";
    int memoryAddress = 0xC000;
    std::string message;           // the last mistake, shown under the lists
    std::string stopText;          // why the machine stands
    bool focusBreakInput = true;
    // The pattern viewer's picture: a texture of PatternSheet pixels square
    // that the host fills from PatternSheet() before each frame, or null.
    void* patternTexture = nullptr;
};

// The first 256 patterns of the pattern generator table, 16 a row, lit
// pixels white (0xFFFFFFFF) and the others dark, as RGBA words; empty in the
// bitmap modes (SCREEN 5-8), which have no patterns.
constexpr int PatternSheet = 128;
bool PatternSheetPixels(const Machine& m, uint32_t* pixels);

// Draws the panels for this frame of the user interface; the action the
// user chose, if any.
DebuggerAction DrawDebuggerPanels(DebuggerPanels& p, Machine& m, DebugSession& s);
