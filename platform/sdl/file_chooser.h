// SPDX-License-Identifier: GPL-3.0-or-later
// The window menu's file chooser: a folder's listing filtered by the image
// type the command takes (sub-folders and, say, only .dsk files for a disk),
// moved through with keys or the mouse.
#pragma once
#include <string>
#include <vector>

#include "app/media_change.h"

struct ChooserEntry {
    enum Kind { Eject, Parent, Folder, File, ThisFolder } kind;
    std::string name;
};

struct FileChooser {
    MediaKind kind = MediaKind::Unknown;
    bool offerEject = false;       // something is inserted: the first row takes it out
    std::string folder;            // absolute, without a trailing '/' (but "/")
    std::vector<ChooserEntry> entries;
    int selected = 0;
    std::string error;             // why the folder could not be read
};

// Lists a folder: the eject row, "..", sub-folders, then the files of the
// chooser's kind, each group by name; hidden entries are left out. For a
// disk, a last row takes the folder itself (a drive shows it as a disk). A
// folder that cannot be read keeps the listing empty (but for the eject row
// and "..") and says why in error.
void OpenFolder(FileChooser& c, const std::string& folder);
// Moves the choice by delta rows, held to the listing.
void MoveChoice(FileChooser& c, int delta);
// The next entry whose name begins with the letter (any case), after the
// chosen one, wrapping around.
void JumpToLetter(FileChooser& c, char letter);

enum class ChooserResult { None, Chosen, Eject };
// Acts on the chosen row: a folder (or "..") is opened; a file, or the
// folder-as-a-disk row, gives its full path in path.
ChooserResult ActivateChoice(FileChooser& c, std::string& path);
// The folder of a file, or the current directory when name has none.
std::string FolderOf(const std::string& name);
