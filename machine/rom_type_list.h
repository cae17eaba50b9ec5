// SPDX-License-Identifier: GPL-3.0-or-later
// The user's list of known MegaROM images: "romtypes.txt", one image a line,
// "SHA-1 type [comment]" (the type as -rom takes it, 0-5); blank lines and
// lines starting with '#' say nothing. An entry wins over the scan of the
// image. Tavo only reads the lists, it never writes them.
#pragma once
#include <optional>
#include <string>
#include <vector>

struct RomTypeEntry {
    int type = 0;
    std::string file;   // the list and the line the entry is on
    int line = 0;
};

// The lists in the order they are searched: the user's own in
// $XDG_CONFIG_HOME/tavo/ (~/.config/tavo/ without it), then the one beside
// the program (none when programDirectory is empty).
std::vector<std::string> RomTypeListPaths(const std::string& programDirectory);

// The first entry for the SHA-1 (40 hexadecimal digits, either case) in the
// lists that exist. Every line that is not an entry (one longer than a few
// hundred characters too) is reported as "file:line: ..." and skipped; a list
// that is not a regular file is reported and skipped without waiting on it.
std::optional<RomTypeEntry> LookUpRomType(const std::vector<std::string>& paths, const std::string& sha1);
