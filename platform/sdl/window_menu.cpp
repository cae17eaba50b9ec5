// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/window_menu.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "app/file_names.h"
#include "machine/machine.h"
#include "state/state_service.h"

namespace {

constexpr int LabelColumns = 18;
constexpr int HeaderRows = 2;   // the title and a blank row

bool TakesFile(const MenuCommand& c) {
    return c.argument == MenuArgument::CartridgeFile || c.argument == MenuArgument::DiskFile ||
           c.argument == MenuArgument::TapeFile;
}

MediaKind KindOf(const MenuCommand& c) {
    switch (c.argument) {
    case MenuArgument::CartridgeFile: return MediaKind::Cartridge;
    case MenuArgument::DiskFile: return MediaKind::Disk;
    case MenuArgument::TapeFile: return MediaKind::Tape;
    default: return MediaKind::Unknown;
    }
}

std::string CurrentDirectory() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "/";
}

// What the row shows beside its label: a file by its name, a percentage
// between arrows (Left and Right change it).
std::string ValueText(const MenuCommand& c, const Machine& m) {
    if (!c.value) return "";
    const std::string value = c.value(m, c.unit);
    if (c.argument == MenuArgument::Percent) return "< " + value + " >";
    return TakesFile(c) ? BaseName(value) : value;
}

std::string CommandLine(const MenuCommand& c, const Machine& m) {
    std::string line = c.label;
    line.resize(LabelColumns, ' ');
    return line + FitText(ValueText(c, m), MenuColumns - LabelColumns);
}

std::string EntryLine(const ChooserEntry& e) {
    const bool folder = e.kind == ChooserEntry::Folder || e.kind == ChooserEntry::Parent;
    return FitText(folder ? e.name + "/" : e.name, MenuColumns);
}

// The preset after (or before) the current value; values below the first
// step to the first, above the last to the last.
int StepPercent(const MenuSteps& s, int current, int direction) {
    int at = -1;
    for (int i = 0; i < s.count; i++)
        if (s.values[i] == current) at = i;
    if (at < 0) {
        at = 0;
        while (at < s.count - 1 && s.values[at] != 0 && s.values[at] < current) at++;
        return s.values[at];
    }
    return s.values[std::clamp(at + direction, 0, s.count - 1)];
}

void ChangePercent(Machine& m, const MenuCommand& c, int direction) {
    if (!c.steps) return;
    const std::string value = std::to_string(StepPercent(*c.steps, c.steps->current(m), direction));
    RunMenuCommand(m, c, value.c_str());
}

// The chooser opens in the folder of what is inserted, else where it was
// last, else in the current directory.
void OpenChooser(WindowMenu& w, const Machine& m, const MenuCommand& c) {
    const std::string inUse = c.value ? c.value(m, c.unit) : "none";
    w.choosing = &c;
    w.chooser = FileChooser{};
    w.chooser.kind = KindOf(c);
    w.chooser.offerEject = inUse != "none";
    const std::string folder = inUse != "none" ? FolderOf(inUse) : !w.lastFolder.empty() ? w.lastFolder
                                                                                         : CurrentDirectory();
    OpenFolder(w.chooser, folder);
    w.chooserTop = 0;
}

void KeepChoiceShown(WindowMenu& w) {
    if (w.chooser.selected < w.chooserTop) w.chooserTop = w.chooser.selected;
    if (w.chooser.selected >= w.chooserTop + ChooserRows) w.chooserTop = w.chooser.selected - ChooserRows + 1;
}

// A file (or the eject row) ends the choice: the command runs with it and
// the machine goes on.
void ActivateChooser(WindowMenu& w, Machine& m) {
    std::string path;
    const ChooserResult result = ActivateChoice(w.chooser, path);
    w.chooserTop = 0;
    KeepChoiceShown(w);
    if (result == ChooserResult::None) return;
    w.lastFolder = w.chooser.folder;
    RunMenuCommand(m, *w.choosing, result == ChooserResult::Chosen ? path.c_str() : "");
    w.choosing = nullptr;
    w.leave = true;
}

// The slot list opens at the hot keys' current slot.
void OpenSlots(WindowMenu& w, Machine& m, const MenuCommand& c) {
    w.slotting = &c;
    w.slots.clear();
    for (int slot = 1; slot <= StateSlots; slot++) w.slots.push_back(ReadSlotSummary(SlotFile(m, slot)));
    w.slot = std::clamp(m.state.slot - 1, 0, StateSlots - 1);
}

// A slot ends the menu: the machine saves or loads it as it goes on.
void ActivateSlot(WindowMenu& w, Machine& m) {
    const std::string slot = std::to_string(w.slot + 1);
    if (RunMenuCommand(m, *w.slotting, slot.c_str()) == MenuAction::Leave) w.leave = true;
    w.slotting = nullptr;
}

void SlotKey(WindowMenu& w, Machine& m, MenuKey key, char letter) {
    switch (key) {
    case MenuKey::Up: w.slot = (w.slot + StateSlots - 1) % StateSlots; break;
    case MenuKey::Down: w.slot = (w.slot + 1) % StateSlots; break;
    case MenuKey::PageUp: case MenuKey::Home: w.slot = 0; break;
    case MenuKey::PageDown: case MenuKey::End: w.slot = StateSlots - 1; break;
    case MenuKey::Enter: case MenuKey::Right: ActivateSlot(w, m); break;
    case MenuKey::Escape: case MenuKey::Left: case MenuKey::Backspace: w.slotting = nullptr; break;
    case MenuKey::Letter:
        if (letter >= '1' && letter < '1' + StateSlots) {
            w.slot = letter - '1';
            ActivateSlot(w, m);
        }
        break;
    }
}

// Each slot: its picture, then its number and when it was saved.
void SlotLines(const WindowMenu& w, TextBox& box) {
    constexpr int TextColumn = (SlotPictureWidth + 7) / 8 + 1;
    for (int i = 0; i < int(w.slots.size()); i++) {
        const SlotSummary& s = w.slots[size_t(i)];
        const int row = int(box.lines.size());
        std::string line(TextColumn, ' ');
        line += std::to_string(i + 1) + "  " + (s.saved ? s.time : "empty");
        box.lines.push_back(line);
        box.lines.push_back("");
        if (!s.picture.empty()) box.pictures.push_back({row, 0, SlotPictureWidth, SlotPictureHeight, s.picture});
    }
}

void ActivateCommand(WindowMenu& w, Machine& m) {
    const MenuCommand& c = MenuCommands[w.selected];
    if (TakesFile(c)) return OpenChooser(w, m, c);
    if (c.argument == MenuArgument::StateSlot) return OpenSlots(w, m, c);
    if (c.argument == MenuArgument::Percent) return ChangePercent(m, c, +1);
    if (RunMenuCommand(m, c, "") == MenuAction::Leave) w.leave = true;
}

void ChooserKey(WindowMenu& w, Machine& m, MenuKey key, char letter) {
    FileChooser& c = w.chooser;
    switch (key) {
    case MenuKey::Up: MoveChoice(c, -1); break;
    case MenuKey::Down: MoveChoice(c, +1); break;
    case MenuKey::PageUp: MoveChoice(c, -ChooserRows); break;
    case MenuKey::PageDown: MoveChoice(c, +ChooserRows); break;
    case MenuKey::Home: MoveChoice(c, -int(c.entries.size())); break;
    case MenuKey::End: MoveChoice(c, int(c.entries.size())); break;
    case MenuKey::Enter: case MenuKey::Right: ActivateChooser(w, m); return;
    case MenuKey::Escape: w.choosing = nullptr; return;
    case MenuKey::Left: case MenuKey::Backspace:
        for (size_t i = 0; i < c.entries.size(); i++)
            if (c.entries[i].kind == ChooserEntry::Parent) {
                c.selected = int(i);
                ActivateChooser(w, m);
                return;
            }
        return;
    case MenuKey::Letter: JumpToLetter(c, letter); break;
    }
    KeepChoiceShown(w);
}

}  // namespace

void OpenWindowMenu(WindowMenu& w) {
    w.selected = 0;
    w.choosing = nullptr;
    w.slotting = nullptr;
    w.leave = false;
}

TextBox WindowMenuBox(const WindowMenu& w, const Machine& m) {
    TextBox box;
    box.columns = MenuColumns;
    box.dimRows = HeaderRows;
    box.dimLastRow = true;
    if (w.slotting) {
        box.lines = {std::string(w.slotting->label) + ": choose a slot", ""};
        SlotLines(w, box);
        box.lines.push_back("Enter or 1-9: choose   Esc: menu");
        box.highlighted = HeaderRows + SlotRows * w.slot;
        return box;
    }
    if (!w.choosing) {
        box.lines = {"Tavo menu", ""};
        for (int i = 0; i < MenuCommandCount; i++) box.lines.push_back(CommandLine(MenuCommands[i], m));
        box.lines.push_back("");
        box.lines.push_back("Enter: run   Left/Right: change   Esc: back to the MSX");
        box.highlighted = HeaderRows + w.selected;
        return box;
    }
    const FileChooser& c = w.chooser;
    box.lines = {std::string(w.choosing->label) + ": choose a file", FitText(c.folder + "/", MenuColumns)};
    const int end = std::min(int(c.entries.size()), w.chooserTop + ChooserRows);
    for (int i = w.chooserTop; i < end; i++) box.lines.push_back(EntryLine(c.entries[size_t(i)]));
    if (!c.error.empty()) box.lines.push_back(FitText("(" + c.error + ")", MenuColumns));
    box.lines.push_back("");
    box.lines.push_back("Enter: open   Backspace: up   Esc: menu   a-z: jump");
    box.highlighted = HeaderRows + c.selected - w.chooserTop;
    return box;
}

int WindowMenuEntryAt(const WindowMenu& w, int boxRow) {
    const int row = boxRow - HeaderRows;
    if (row < 0) return -1;
    if (w.slotting) return row < SlotRows * int(w.slots.size()) ? row / SlotRows : -1;
    if (!w.choosing) return row < MenuCommandCount ? row : -1;
    const int entry = w.chooserTop + row;
    return row < ChooserRows && entry < int(w.chooser.entries.size()) ? entry : -1;
}

void WindowMenuKey(WindowMenu& w, Machine& m, MenuKey key, char letter) {
    if (w.slotting) return SlotKey(w, m, key, letter);
    if (w.choosing) return ChooserKey(w, m, key, letter);
    const MenuCommand& c = MenuCommands[w.selected];
    switch (key) {
    case MenuKey::Up: w.selected = (w.selected + MenuCommandCount - 1) % MenuCommandCount; break;
    case MenuKey::Down: w.selected = (w.selected + 1) % MenuCommandCount; break;
    case MenuKey::PageUp: case MenuKey::Home: w.selected = 0; break;
    case MenuKey::PageDown: case MenuKey::End: w.selected = MenuCommandCount - 1; break;
    case MenuKey::Enter: ActivateCommand(w, m); break;
    case MenuKey::Escape: w.leave = true; break;
    case MenuKey::Left: ChangePercent(m, c, -1); break;
    case MenuKey::Right:
        if (c.argument == MenuArgument::Percent) ChangePercent(m, c, +1);
        else if (TakesFile(c)) OpenChooser(w, m, c);
        else if (c.argument == MenuArgument::StateSlot) OpenSlots(w, m, c);
        break;
    case MenuKey::Backspace: case MenuKey::Letter: break;
    }
}

void WindowMenuPoint(WindowMenu& w, int entry) {
    if (entry < 0) return;
    if (w.slotting) w.slot = entry;
    else if (w.choosing) w.chooser.selected = entry;
    else w.selected = entry;
}

void WindowMenuClick(WindowMenu& w, Machine& m, int entry) {
    if (entry < 0) return;
    WindowMenuPoint(w, entry);
    WindowMenuKey(w, m, MenuKey::Enter);
}

void WindowMenuScroll(WindowMenu& w, int delta) {
    if (!w.choosing) return;
    MoveChoice(w.chooser, delta);
    KeepChoiceShown(w);
}
