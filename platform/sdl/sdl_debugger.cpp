// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/sdl_debugger.h"

#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include <cstdio>

#include "debug/debugger.h"
#include "debug/time_travel.h"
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

// The pattern viewer's picture from the VRAM as it is now.
void UpdatePatterns(SdlDebugger& d, SdlHost& h, const Machine& m) {
    static uint32_t pixels[PatternSheet * PatternSheet];
    if (!PatternSheetPixels(m, pixels)) {
        d.panels.patternTexture = nullptr;
        return;
    }
    if (!d.patterns)
        d.patterns = SDL_CreateTexture(h.display.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                       PatternSheet, PatternSheet);
    if (d.patterns) SDL_UpdateTexture(d.patterns, nullptr, pixels, PatternSheet * 4);
    d.panels.patternTexture = d.patterns;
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
        UpdatePatterns(d, h, m);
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
    if (d.patterns) SDL_DestroyTexture(d.patterns);
    d.patterns = nullptr;
    CloseImGuiRenderer(d.renderer);
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(d.context);
    d.context = nullptr;
}
