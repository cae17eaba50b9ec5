// SPDX-License-Identifier: GPL-3.0-or-later
// The menu in the window: the rows of the shared command table with what is
// in use beside them, and for a cartridge, disk or tape the file chooser.
// Keys and the mouse move through it; the SDL host runs it while the
// machine stands still and draws it over the last picture.
#pragma once
#include <string>
#include <vector>

#include "platform/sdl/file_chooser.h"
#include "platform/sdl/overlay.h"
#include "state/slot_pictures.h"
#include "storage/menu.h"

struct Machine;

enum class MenuKey { Up, Down, PageUp, PageDown, Home, End, Enter, Escape, Left, Right, Backspace, Letter };

struct WindowMenu {
    int selected = 0;                       // the command's row in MenuCommands
    const MenuCommand* choosing = nullptr;  // the chooser is open for this command
    FileChooser chooser;
    int chooserTop = 0;                     // the first entry shown
    bool leave = false;
    std::string lastFolder;                 // where the chooser opens when nothing says otherwise
    // The state slots, listed for saving or loading with when each was saved
    // and its picture, as they were on the disk when the list opened.
    const MenuCommand* slotting = nullptr;
    int slot = 0;                           // the chosen one, from 0
    std::vector<SlotSummary> slots;
};

constexpr int MenuColumns = 56;
constexpr int ChooserRows = 18;   // entries shown at once

constexpr int SlotRows = 2;       // rows of the box a slot takes, for its picture

// The box to draw for the menu as it is now.
TextBox WindowMenuBox(const WindowMenu& w, const Machine& m);
// The entry (command row, or chooser entry) shown at a row of that box, or -1.
int WindowMenuEntryAt(const WindowMenu& w, int boxRow);
void WindowMenuKey(WindowMenu& w, Machine& m, MenuKey key, char letter = 0);
// The mouse over an entry chooses it; a click runs it too.
void WindowMenuPoint(WindowMenu& w, int entry);
void WindowMenuClick(WindowMenu& w, Machine& m, int entry);
// The wheel: entries up (negative) or down.
void WindowMenuScroll(WindowMenu& w, int delta);
// Opens the menu at its first row.
void OpenWindowMenu(WindowMenu& w);
