// SPDX-License-Identifier: GPL-3.0-or-later
// Changing what is inserted while the machine runs: cartridges (the machine
// restarts with the new one, as a real MSX must be switched off for it),
// disks in drives A and B, and the tape. The menus and a file dropped on the
// window all come here; each change is told in one line.
#pragma once
#include <string>

struct Machine;

enum class MediaKind { Cartridge, Disk, Tape, Unknown };

// The kind of image a file name stands for, by its extension (a ".gz" after
// it is looked through): .rom, .mx1, .mx2 and .ri are cartridges, .dsk
// disks, .cas tapes.
MediaKind MediaKindOf(const std::string& name);

// Each takes a file name, or an empty one to eject; false (after a line
// saying why) when the file cannot be used. A cartridge change restarts the
// machine.
bool InsertCartridge(Machine& m, int slot, const std::string& name);
bool InsertDisk(Machine& m, int drive, const std::string& name);
bool InsertTape(Machine& m, const std::string& name);
void RewindTape(Machine& m);
// A file dropped on the window: a cartridge into slot A, a disk into drive
// A, a tape into the cassette player.
bool InsertDroppedFile(Machine& m, const std::string& name);

// Opens a disk image for the drive; one that does not exist is created and
// formatted as an empty 720 KB disk, which is told. False when it cannot be
// opened (the drive is then empty).
bool OpenOrCreateDisk(Machine& m, int drive, const char* name);
// Opens the tape image; one that does not exist is created empty, which is
// told. quiet: nothing is said when it cannot be opened or written.
bool OpenOrCreateTape(Machine& m, const char* name, bool quiet = false);

// The name the user knows an inserted image by (the last part of its path),
// or "none".
std::string ShownMediaName(const char* path);
