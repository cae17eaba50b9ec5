// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/debugger_panels.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "debug/breakpoints.h"
#include "debug/debug_session.h"
#include "debug/debugger.h"
#include "debug/disassembler.h"
#include "debug/machine_context.h"
#include "debug/memory_views.h"
#include "machine/cartridge.h"
#include "machine/machine.h"
#include "video/vdp.h"

namespace {

constexpr int LinesBefore = 8, LinesAfter = 20;
const ImVec4 PcColour(1.0f, 0.85f, 0.3f, 1.0f);
const ImVec4 BreakColour(1.0f, 0.35f, 0.35f, 1.0f);
const ImVec4 LabelColour(0.5f, 0.8f, 1.0f, 1.0f);

void Registers(Machine& m) {
    const Z80Cpu& c = m.cpu.regs;
    const debugger::MachineContext context(m);
    ImGui::Begin("Registers");
    ImGui::Text("AF %04X   AF' %04X", c.AF.w, c.AltAF.w);
    ImGui::Text("BC %04X   BC' %04X", c.BC.w, c.AltBC.w);
    ImGui::Text("DE %04X   DE' %04X", c.DE.w, c.AltDE.w);
    ImGui::Text("HL %04X   HL' %04X", c.HL.w, c.AltHL.w);
    ImGui::Text("IX %04X   IY  %04X", c.IX.w, c.IY.w);
    ImGui::Text("SP %04X   PC  %04X", c.SP.w, c.PC.w);
    ImGui::Text("I  %02X     R   %02X", c.I, context.Register(debugger::RegisterId::R));
    ImGui::Text("IM %d  IFF1 %d  %s", c.IntMode, c.IFF1, c.Halted ? "halted" : "");
    const char names[] = "SZ.H.PNC";
    char flags[9] = {};
    for (int bit = 0; bit < 8; ++bit) flags[bit] = (c.AF.b.l & (0x80 >> bit)) ? names[bit] : '-';
    ImGui::Text("Flags %s", flags);
    ImGui::Text("Frame %llu", (unsigned long long)debugger::CurrentFrame(m));
    ImGui::End();
}

bool HasBreakpoint(const DebugSession& s, uint16_t address) {
    return std::any_of(s.breakpoints.begin(), s.breakpoints.end(),
                       [&](const debugger::Breakpoint& b) { return b.address == address; });
}

void ToggleBreakpoint(DebuggerPanels& p, DebugSession& s, uint16_t address) {
    const auto at = std::find_if(s.breakpoints.begin(), s.breakpoints.end(),
                                 [&](const debugger::Breakpoint& b) { return b.address == address; });
    if (at != s.breakpoints.end()) {
        s.breakpoints.erase(at);
        return;
    }
    char text[8];
    std::snprintf(text, sizeof text, "%04Xh", address);
    debugger::Breakpoint b;
    std::string error;
    if (debugger::ParseBreakpoint(text, s.symbols, b, error)) s.breakpoints.push_back(std::move(b));
    else p.message = error;
}

void Disassembly(DebuggerPanels& p, Machine& m, DebugSession& s) {
    const debugger::MachineContext context(m);
    const debugger::ByteReader read = [&](uint16_t a) { return context.Peek(a); };
    const debugger::AddressNamer namer = debugger::NamerOf(s.symbols);
    const uint16_t pc = m.cpu.regs.PC.w;
    std::vector<uint16_t> lines = debugger::InstructionsBefore(read, pc, LinesBefore);
    uint16_t address = pc;
    for (int i = 0; i < LinesAfter; ++i) {
        lines.push_back(address);
        address = uint16_t(address + debugger::Disassemble(read, address).length);
    }
    ImGui::Begin("Disassembly");
    ImGui::TextDisabled("click: run to cursor there; double click: breakpoint");
    for (const uint16_t at : lines) {
        const std::string label = s.symbols.NameOf(at, debugger::SymbolTable::AnyBank, 0);
        if (!label.empty()) ImGui::TextColored(LabelColour, "%s:", label.c_str());
        const debugger::Instruction instruction = debugger::Disassemble(read, at, namer);
        char line[96];
        std::snprintf(line, sizeof line, "%s %04X  %s", HasBreakpoint(s, at) ? "*" : " ", at, instruction.text.c_str());
        const bool here = at == pc;
        if (here) ImGui::PushStyleColor(ImGuiCol_Text, PcColour);
        else if (HasBreakpoint(s, at)) ImGui::PushStyleColor(ImGuiCol_Text, BreakColour);
        ImGui::PushID(at);
        if (ImGui::Selectable(line, p.cursorSet && p.cursor == at, ImGuiSelectableFlags_AllowDoubleClick)) {
            p.cursor = at;
            p.cursorSet = true;
            if (ImGui::IsMouseDoubleClicked(0)) ToggleBreakpoint(p, s, at);
        }
        ImGui::PopID();
        if (here || HasBreakpoint(s, at)) ImGui::PopStyleColor();
    }
    ImGui::End();
}

// A field whose text, at Return, becomes a breakpoint or watchpoint.
template <class Point, class Parse>
void AddField(const char* label, char* text, size_t size, std::vector<Point>& points, Parse parse,
              const DebugSession& s, std::string& message) {
    if (!ImGui::InputText(label, text, size, ImGuiInputTextFlags_EnterReturnsTrue)) return;
    Point point;
    if (!parse(text, s.symbols, point, message)) return;
    points.push_back(std::move(point));
    text[0] = 0;
    message.clear();
}

void Lists(DebuggerPanels& p, DebugSession& s) {
    ImGui::Begin("Breakpoints");
    for (size_t i = 0; i < s.breakpoints.size(); ++i) {
        ImGui::PushID(int(i));
        if (ImGui::SmallButton("x")) {
            s.breakpoints.erase(s.breakpoints.begin() + long(i));
            ImGui::PopID();
            break;
        }
        ImGui::SameLine();
        ImGui::Text("%04X  %s%s", s.breakpoints[i].address, s.breakpoints[i].where.c_str(),
                    s.breakpoints[i].condition ? (" if " + s.breakpoints[i].condition->Text()).c_str() : "");
        ImGui::PopID();
    }
    for (size_t i = 0; i < s.watchpoints.size(); ++i) {
        ImGui::PushID(int(1000 + i));
        if (ImGui::SmallButton("x")) {
            s.watchpoints.erase(s.watchpoints.begin() + long(i));
            ImGui::PopID();
            break;
        }
        ImGui::SameLine();
        ImGui::Text("watch %s", s.watchpoints[i].spec.c_str());
        ImGui::PopID();
    }
    if (p.focusBreakInput && ImGui::IsWindowFocused()) {
        ImGui::SetKeyboardFocusHere();
        p.focusBreakInput = false;
    }
    AddField("break", p.breakText, sizeof p.breakText, s.breakpoints, debugger::ParseBreakpoint, s, p.message);
    AddField("watch", p.watchText, sizeof p.watchText, s.watchpoints, debugger::ParseWatchpoint, s, p.message);
    if (ImGui::InputText("symbols", p.symbolsFile, sizeof p.symbolsFile, ImGuiInputTextFlags_EnterReturnsTrue)) {
        std::string notice;
        if (LoadSymbols(s, p.symbolsFile, p.message, notice)) p.message = notice.empty() ? "symbols read" : notice;
    }
    if (!p.message.empty()) ImGui::TextWrapped("%s", p.message.c_str());
    ImGui::End();
}

void Memory(DebuggerPanels& p, Machine& m) {
    ImGui::SetNextItemWidth(120);
    ImGui::InputText("view", p.viewText, sizeof p.viewText);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(120);
    ImGui::InputInt("address", &p.memoryAddress, 16, 256, ImGuiInputTextFlags_CharsHexadecimal);
    const std::optional<debugger::MemoryView> view = debugger::ParseMemoryView(p.viewText);
    if (!view) {
        ImGui::TextDisabled("views: cpu, slot:3-2, ram:5, rom:A:12, vram");
        return;
    }
    const uint32_t size = debugger::ViewSize(m, *view);
    p.memoryAddress = std::clamp(p.memoryAddress, 0, int(size > 0 ? size - 1 : 0));
    for (int row = 0; row < 16; ++row) {
        const uint32_t base = uint32_t(p.memoryAddress & ~0xF) + uint32_t(row) * 16;
        if (base >= size) break;
        char line[80];
        int n = std::snprintf(line, sizeof line, "%05X ", base);
        for (uint32_t i = 0; i < 16 && base + i < size; ++i)
            n += std::snprintf(line + n, sizeof line - size_t(n), " %02X", debugger::PeekView(m, *view, base + i));
        ImGui::TextUnformatted(line);
    }
}

// Registers `perRow` a line, each line led by its name and first number.
void ByteRows(const char* format, const uint8_t* values, int count, int perRow) {
    for (int row = 0; row < count; row += perRow) {
        char line[96];
        int n = std::snprintf(line, sizeof line, format, row);
        for (int r = row; r < std::min(count, row + perRow); ++r)
            n += std::snprintf(line + n, sizeof line - size_t(n), " %02X", values[r]);
        ImGui::TextUnformatted(line);
    }
}

void Picture(const ViewerPicture& picture, int scale) {
    ImGui::Image(picture.texture, ImVec2(float(picture.width * scale), float(picture.height * scale)), ImVec2(0, 0),
                 ImVec2(picture.right, picture.bottom));
}

// The VDP's registers, status, palette and table addresses.
void VdpView(Machine& m) {
    const Vdp& v = m.vdp;
    ImGui::Text("screen mode %d", v.ScreenMode);
    ByteRows("R#%02d", v.VdpRegs, 48, 8);
    ByteRows("S#%d-9", v.VdpStatus, 10, 10);
    for (int c = 0; c < 16; ++c) {
        const ImVec4 colour(v.VdpPalette[c][0] / 224.0f, v.VdpPalette[c][1] / 224.0f, v.VdpPalette[c][2] / 224.0f, 1.0f);
        char id[8];
        std::snprintf(id, sizeof id, "%d", c);
        ImGui::ColorButton(id, colour, ImGuiColorEditFlags_NoAlpha, ImVec2(18, 18));
        if (c != 15) ImGui::SameLine();
    }
    ImGui::Text("names %05X  patterns %05X  colours %05X", v.ChrTab, v.ChrGen, v.ColTab);
    ImGui::Text("sprite attributes %05X  shapes %05X", v.SprTab, v.SprGen);
}

// The patterns of a pattern mode, or a page of a bitmap mode.
void ScreenView(DebuggerPanels& p) {
    if (p.patterns.texture) Picture(p.patterns, 2);
    if (p.page.texture) {
        ImGui::SliderInt("page", &p.pageShown, 0, std::max(0, p.pageCount - 1));
        Picture(p.page, 1);
    }
}

void SpritesView(DebuggerPanels& p, Machine& m) {
    const Vdp& v = m.vdp;
    if (p.sprites.texture) Picture(p.sprites, 2);
    if (!v.Vram) return;
    const debugger::MachineContext context(m);
    for (int i = 0; i < 32; ++i) {
        const uint32_t at = v.SprTab + uint32_t(i) * 4;
        ImGui::Text("%2d  y %3d  x %3d  pattern %3d  colour %02X", i, context.VramPeek(at), context.VramPeek(at + 1),
                    context.VramPeek(at + 2), context.VramPeek(at + 3));
    }
}

void SoundView(Machine& m) {
    ImGui::TextUnformatted("PSG");
    ByteRows("%02X:", m.io.PsgRegisters, 16, 16);
    ImGui::TextUnformatted("SCC");
    ByteRows("%02X:", m.carts.SccRegisters, 256, 16);
    ImGui::TextUnformatted("YM2413");
    ByteRows("%02X:", m.sound.ym2413.regs, 64, 16);
}

// Memory and the chips, a tab each.
void Views(DebuggerPanels& p, Machine& m) {
    ImGui::Begin("Views");
    if (ImGui::BeginTabBar("views")) {
        const auto tab = [](const char* name, auto&& body) {
            if (!ImGui::BeginTabItem(name)) return;
            body();
            ImGui::EndTabItem();
        };
        tab("Memory", [&] { Memory(p, m); });
        tab("VDP", [&] { VdpView(m); });
        tab(p.page.texture ? "Bitmap###screen" : "Patterns###screen", [&] { ScreenView(p); });
        tab("Sprites", [&] { SpritesView(p, m); });
        tab("Sound", [&] { SoundView(m); });
        ImGui::EndTabBar();
    }
    ImGui::End();
}

DebuggerAction Controls(DebuggerPanels& p) {
    DebuggerAction action = DebuggerAction::None;
    ImGui::Begin("Debugger");
    if (!p.stopText.empty()) ImGui::TextUnformatted(p.stopText.c_str());
    if (ImGui::Button("Continue (F5)")) action = DebuggerAction::Continue;
    ImGui::SameLine();
    if (ImGui::Button("Into (F11)")) action = DebuggerAction::StepInto;
    ImGui::SameLine();
    if (ImGui::Button("Over (F10)")) action = DebuggerAction::StepOver;
    ImGui::SameLine();
    if (ImGui::Button("Out (Shift+F11)")) action = DebuggerAction::StepOut;
    if (ImGui::Button("Run to cursor (F4)") && p.cursorSet) action = DebuggerAction::RunToCursor;
    ImGui::SameLine();
    if (ImGui::Button("Frame (F6)")) action = DebuggerAction::FrameStep;
    ImGui::SameLine();
    if (ImGui::Button("Step back (F9)")) action = DebuggerAction::StepBack;
    ImGui::SameLine();
    if (ImGui::Button("Back to hit (Shift+F5)")) action = DebuggerAction::ReverseContinue;
    ImGui::End();
    return action;
}

// Where each panel first opens, in the window's proportions; the user may
// move them.
void Place(float x, float y, float w, float h) {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(x * size.x, y * size.y), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(w * size.x, h * size.y), ImGuiCond_FirstUseEver);
}

}  // namespace

DebuggerAction DrawDebuggerPanels(DebuggerPanels& p, Machine& m, DebugSession& s) {
    Place(0.01f, 0.17f, 0.25f, 0.81f);
    Registers(m);
    Place(0.27f, 0.17f, 0.22f, 0.81f);
    Disassembly(p, m, s);
    Place(0.51f, 0.02f, 0.48f, 0.28f);
    Lists(p, s);
    Place(0.51f, 0.31f, 0.48f, 0.67f);
    Views(p, m);
    Place(0.01f, 0.02f, 0.48f, 0.14f);
    const DebuggerAction action = Controls(p);
    // The breakpoint field has the keys when the debugger opens.
    if (p.focusBreakInput) ImGui::SetWindowFocus("Breakpoints");
    return action;
}
