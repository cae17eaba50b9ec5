// SPDX-License-Identifier: GPL-3.0-or-later
// The debugger in the window: Right Ctrl+D (or the menu) opens it over the
// picture with the machine standing; its panels (debugger_panels.h) step,
// set breakpoints and show the machine. A step or a breakpoint that stops
// the machine opens it again there. Closed, it costs nothing: the picture
// is drawn as before and the machine runs its fast loop.
#pragma once
#include <memory>
#include <string>

#include "debug/debug_session.h"
#include "platform/sdl/debugger_panels.h"
#include "platform/sdl/imgui_renderer.h"

#include <SDL.h>

struct Machine;
struct SdlHost;
struct ImGuiContext;

struct SdlDebugger {
    ImGuiContext* context = nullptr;
    ImGuiSdlRenderer renderer;
    DebugSession session;
    DebuggerPanels panels;
    SDL_Texture* textures[3] = {};   // the viewers' pictures: patterns, sprites, bitmap page
    bool drawing = false;   // the panels are drawn over the picture
    bool quit = false;      // the window was closed while it was open
};

// Opens the debugger and serves it until the user goes on; why is shown
// (and printed) as the reason the machine stands. False when the window
// was closed meanwhile (the run ends).
bool RunSdlDebugger(SdlHost& h, Machine& m, const std::string& why);
// Its panels over the picture, while it is open.
void DrawSdlDebugger(SdlHost& h);
void CloseSdlDebugger(SdlDebugger& d);
