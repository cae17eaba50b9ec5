// SPDX-License-Identifier: GPL-3.0-or-later
// Completing the file names the machine will open, and the program directory
// where the configuration file and the system ROMs live.
#pragma once
#include <string>

// The directory of the running program, with a trailing '/'.
std::string FindProgramDirectory(const char* argument0);

// The name made absolute against the current directory (and nothing else:
// ".." and links mean what the host says), with '.' + extension appended when
// the last component has none and it names no folder. False when the result does not fit capacity
// bytes with its terminator.
bool CompleteFileName(const char* name, const char* extension, char* out, size_t capacity);

// Where a system ROM (or CMOS.ROM) is looked for: a bare name goes into
// directory; the lower-case spelling is preferred, the given one used when
// only that exists.
std::string ResolveRomName(const std::string& name, const std::string& directory);

// The name with its extension replaced by ".cfg" (or ".cfg" appended).
std::string ConfigNameFor(const std::string& cartridge);
// The last component of a path.
std::string BaseName(const std::string& path);
