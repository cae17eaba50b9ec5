// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/sdl_debugger.h"

#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cstdio>

#include "debug/debug_session.h"
#include "debug/debugger.h"
#include "debug/time_travel.h"
#include "debug/vram_pictures.h"
#include "machine/machine.h"
#include "platform/sdl/sdl_host.h"
#include "storage/temporary_files.h"

namespace {

constexpr int WaitMs = 100;   // signals are looked at this often

bool Open(SdlDebugger& d, SdlHost& h) {
    if (d.context) return true;
    if (!h.display.window || !h.display.renderer) return false;
    d.context = ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;   // no file of the user's is written
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForSDLRenderer(h.display.window);
    if (OpenImGuiRenderer(d.renderer, h.display.renderer)) return true;
    CloseSdlDebugger(d);
    return false;
}

// The keys of the debugger (function keys: none of them types text).
DebuggerAction KeyAction(const SDL_KeyboardEvent& key) {
    const bool shift = key.keysym.mod & KMOD_SHIFT;
    switch (key.keysym.scancode) {
    case SDL_SCANCODE_F5: return shift ? DebuggerAction::ReverseContinue : DebuggerAction::Continue;
    case SDL_SCANCODE_F9: return DebuggerAction::StepBack;
    case SDL_SCANCODE_F10: return DebuggerAction::StepOver;
    case SDL_SCANCODE_F11: return shift ? DebuggerAction::StepOut : DebuggerAction::StepInto;
    case SDL_SCANCODE_F6: return DebuggerAction::FrameStep;
    case SDL_SCANCODE_F4: return DebuggerAction::RunToCursor;
    case SDL_SCANCODE_D: return (key.keysym.mod & KMOD_RCTRL) ? DebuggerAction::Continue : DebuggerAction::None;
    default: return DebuggerAction::None;
    }
}

// The window's events for the panels; an action chosen by key.
DebuggerAction TakeEvents(SdlDebugger& d, SdlHost& h) {
    DebuggerAction action = DebuggerAction::None;
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, WaitMs)) return action;
    do {
        if (SdlDisplayHandleEvent(h.display, e)) continue;
        ImGui_ImplSDL2_ProcessEvent(&e);
        if (e.type == SDL_QUIT ||
            (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) d.quit = true;
        if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
            // A key let go reaches the machine (none stays down for it);
            // the debugger's own keys never do.
            if (e.type == SDL_KEYUP) QueueSdlKey(h, e.key);
            if (e.type == SDL_KEYDOWN) {
                const DebuggerAction a = KeyAction(e.key);
                if (a != DebuggerAction::None) action = a;
            }
        }
    } while (SDL_PollEvent(&e));
    return action;
}

// A viewer's picture into its texture, made at the picture's size; the
// panel shows none when the screen mode has none (`drawn` false).
void ShowPicture(SdlHost& h, SDL_Texture*& texture, ViewerPicture& picture, bool drawn, const uint32_t* pixels,
                 int width, int height, int pitch) {
    picture = {};
    if (!drawn) return;
    if (!texture)
        texture = SDL_CreateTexture(h.display.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    debugger::BitmapPageWidth, debugger::BitmapPageHeight);
    if (!texture) return;
    const SDL_Rect area{0, 0, width, height};
    SDL_UpdateTexture(texture, &area, pixels, pitch * 4);
    picture = {texture, width, height, float(width) / debugger::BitmapPageWidth,
               float(height) / debugger::BitmapPageHeight};
}

// The viewers' pictures from the VRAM as it is now.
void UpdateViewers(SdlDebugger& d, SdlHost& h, const Machine& m) {
    static uint32_t pixels[debugger::BitmapPageWidth * debugger::BitmapPageHeight];
    DebuggerPanels& p = d.panels;
    ShowPicture(h, d.textures[0], p.patterns, debugger::PatternSheet(m, pixels), pixels, debugger::PatternSheetSize,
                debugger::PatternSheetSize, debugger::PatternSheetSize);
    ShowPicture(h, d.textures[1], p.sprites, debugger::SpriteSheet(m, pixels), pixels, debugger::SpriteSheetWidth,
                debugger::SpriteSheetHeight, debugger::SpriteSheetWidth);
    const debugger::BitmapLayout layout = debugger::BitmapPages(m);
    p.pageCount = layout.pages;
    p.pageShown = std::clamp(p.pageShown, 0, std::max(0, layout.pages - 1));
    ShowPicture(h, d.textures[2], p.page, debugger::BitmapPage(m, p.pageShown, pixels), pixels, layout.width,
                debugger::BitmapPageHeight, debugger::BitmapPageWidth);
}

void Apply(SdlDebugger& d, Machine& m, DebuggerAction action) {
    using debugger::Motion;
    switch (action) {
    case DebuggerAction::StepInto: debugger::SetMotion(m, Motion::StepInto); break;
    case DebuggerAction::StepOver: debugger::SetMotion(m, Motion::StepOver); break;
    case DebuggerAction::StepOut: debugger::SetMotion(m, Motion::StepOut); break;
    case DebuggerAction::FrameStep: debugger::SetMotion(m, Motion::Frames, 1); break;
    case DebuggerAction::RunToCursor: debugger::SetMotion(m, Motion::RunTo, d.panels.cursor); break;
    default: debugger::SetMotion(m, Motion::Run); break;
    }
    // Breakpoints, watchpoints and the motion take effect at once.
    debugger::RequestRearm(m);
}

// The panels, frame after frame, until the user chooses what comes next.
DebuggerAction Serve(SdlDebugger& d, SdlHost& h, Machine& m, const std::string& why) {
    DebuggerAction action = DebuggerAction::None;
    d.panels.stopText = why;
    bool told = false;
    while (action == DebuggerAction::None && !d.quit && !StopRequested()) {
        UpdateViewers(d, h, m);
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        const DebuggerAction chosen = DrawDebuggerPanels(d.panels, m, *m.debug);
        if (chosen != DebuggerAction::None) action = chosen;
        ImGui::Render();
        SdlDisplayRedraw(h.display);
        // Told once the panels are up: where the machine stands, and why.
        if (!told) {
            std::printf("Debugger: %s, PC=%04X, frame %llu\n", why.c_str(), m.cpu.regs.PC.w,
                        (unsigned long long)debugger::CurrentFrame(m));
            std::fflush(stdout);
            told = true;
        }
        if (action == DebuggerAction::None) action = TakeEvents(d, h);
    }
    return action;
}

// Back in time: the machine stays stopped where it is found.
std::string GoBack(SdlDebugger& d, Machine& m, DebuggerAction action) {
    std::string error;
    const bool oneInstruction = action == DebuggerAction::StepBack;
    const debugger::TravelResult back = oneInstruction ? debugger::StepBack(m, error) : debugger::ReverseContinue(m, error);
    d.panels.message = !error.empty() ? error : back.moved ? "" : "nothing earlier within the snapshots";
    return oneInstruction ? "stepped back" : "back to the last hit";
}

// A build's symbols beside the cartridge are read when the debugger first
// opens; others can be named in the panel's field.
void ReadSymbolsBeside(SdlDebugger& d, const Machine& m) {
    if (!m.options.cartAGiven) return;
    const std::string file = SymbolsBeside(m.options.cartA);
    if (file.empty()) return;
    std::string error, notice;
    if (!LoadSymbols(d.session, file, error, notice)) d.panels.message = error;
    else d.panels.message = notice.empty() ? "symbols read from " + file : notice;
    std::snprintf(d.panels.symbolsFile, sizeof d.panels.symbolsFile, "%s", file.c_str());
}

}  // namespace

bool RunSdlDebugger(SdlHost& h, Machine& m, const std::string& why) {
    if (!h.debugger) h.debugger = std::make_unique<SdlDebugger>();
    SdlDebugger& d = *h.debugger;
    if (!Open(d, h)) {
        std::printf("The debugger cannot be shown in this window\n");
        return true;
    }
    if (!m.debug) {
        // From now on the machine keeps its snapshots for going back.
        m.debug = &d.session;
        debugger::SetStopsAtHits(d.session, true);
        debugger::EnableTimeTravel(m, true);
        ReadSymbolsBeside(d, m);
    }
    d.drawing = true;
    d.panels.focusBreakInput = true;
    std::string reason = why;
    DebuggerAction action;
    while ((action = Serve(d, h, m, reason)) == DebuggerAction::StepBack || action == DebuggerAction::ReverseContinue)
        reason = GoBack(d, m, action);
    if (action == DebuggerAction::RunToCursor && !d.panels.cursorSet) action = DebuggerAction::Continue;
    d.drawing = false;
    SdlDisplayRedraw(h.display);
    if (d.quit || StopRequested()) return false;
    Apply(d, m, action);
    return true;
}

void DrawSdlDebugger(SdlHost& h) {
    if (h.debugger && h.debugger->drawing && h.debugger->context)
        RenderImGui(h.debugger->renderer, ImGui::GetDrawData());
}

void CloseSdlDebugger(SdlDebugger& d) {
    if (!d.context) return;
    for (SDL_Texture*& texture : d.textures) {
        if (texture) SDL_DestroyTexture(texture);
        texture = nullptr;
    }
    CloseImGuiRenderer(d.renderer);
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(d.context);
    d.context = nullptr;
}
