// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_text.h"

#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/memory.h"
#include "platform/platform.h"
#include "video/screen.h"

namespace {

constexpr const char* ModelNames[] = {"MSX", "MSX2", "MSX2+"};
// ASCII: the title reaches window managers that read _NET_WM_NAME too.
constexpr char Separator[] = " - ";
constexpr char WindowPrompt[] = "Press any key to start, Esc to cancel";
constexpr uint16_t CharacterSetPointer = 0x0004;   // CGTABL in the main ROM's header
constexpr size_t FontSize = 2048;

std::string BaseName(const char* path) {
    const std::string name = path;
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The font option's characters, else the main ROM's (page 0 shows it at start).
std::vector<uint8_t> CharacterSet(Machine& m) {
    if (m.screen.FontData.size() == FontSize) return m.screen.FontData;
    const uint16_t base = uint16_t(ReadMemory(m, CharacterSetPointer) |
                                   ReadMemory(m, CharacterSetPointer + 1) << 8);
    std::vector<uint8_t> font(FontSize);
    for (size_t i = 0; i < FontSize; i++) font[i] = ReadMemory(m, uint16_t(base + i));
    return font;
}

}  // namespace

void ShowWindowTitle(Machine& m) {
    Platform* p = m.platform;
    if (!p || !p->SetTitle) return;
    std::string title = std::string("Tavo") + Separator + ModelNames[m.options.model < 3 ? m.options.model : 2];
    if (m.options.cartAGiven) title += Separator + BaseName(m.options.cartAGiven);
    p->SetTitle(p->context, title.c_str());
}

void ShowFontToHost(Machine& m) {
    Platform* p = m.platform;
    if (!p || !p->SetFont) return;
    const std::vector<uint8_t> font = CharacterSet(m);
    p->SetFont(p->context, font.data());
}

void ShowStartPromptInWindow(Machine& m) {
    Platform* p = m.platform;
    if (!p || !p->ShowText) return;
    const std::vector<uint8_t> font = CharacterSet(m);
    p->ShowText(p->context, WindowPrompt, font.data());
}
