// SPDX-License-Identifier: GPL-3.0-or-later
// The debugger's panels in the window (Dear ImGui): registers and flags,
// the disassembly around PC with symbols and breakpoints, the breakpoint
// and watchpoint lists, and the views, a tab each: memory as the processor
// sees it or of a slot, RAM segment, cartridge block or the VRAM; the VDP's
// registers, status, palette and tables; the patterns or a bitmap page; the
// sprites (pictures and attributes); the PSG's, SCC's and YM2413's
// registers. Everything goes through the debugger's own calls.
#pragma once
#include <cstdint>
#include <string>

struct Machine;
struct DebugSession;

enum class DebuggerAction { None, Continue, StepInto, StepOver, StepOut, RunToCursor, FrameStep, StepBack, ReverseContinue };

struct ViewerPicture {
    void* texture = nullptr;
    int width = 0, height = 0;
    float right = 1, bottom = 1;   // the part of the texture it covers
};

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
    // The viewers' pictures, textures that the host fills from the video
    // memory before each frame (debug/vram_pictures.h); null where the
    // screen mode has none.
    ViewerPicture patterns, sprites, page;
    int pageShown = 0;   // the bitmap page viewed, chosen in the panel
    int pageCount = 0;
};

// Draws the panels for this frame of the user interface; the action the
// user chose, if any.
DebuggerAction DrawDebuggerPanels(DebuggerPanels& p, Machine& m, DebugSession& s);
