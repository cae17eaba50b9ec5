// SPDX-License-Identifier: GPL-3.0-or-later
// Files the user names for Tavo to read or to work on in place (images,
// tapes, the font, the SoundFont) are regular files. They are opened without
// waiting, so that a FIFO nobody writes, a terminal or an endless device
// named as one never holds the start or the machine, and anything but a
// regular file is refused.
#pragma once
#include <cstdio>
#include <string>

// open(2) with these flags (and mode 0666 when one is created), kept only for
// a regular file. -1 with problem set ("not a regular file", or the system's
// reason, errno then as open left it) otherwise.
int OpenRegularFile(const char* name, int flags, std::string& problem);

// The same for reading through a stream: null with problem set otherwise.
std::FILE* OpenRegularFileToRead(const char* name, std::string& problem);
