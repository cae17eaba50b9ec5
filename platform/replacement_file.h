// SPDX-License-Identifier: GPL-3.0-or-later
// Files written whole or not at all, and never through a name someone else
// planted: the new content goes into a fresh file beside the target, created
// exclusively, is made durable and then renamed over the target, so that a
// crash or kill at any moment leaves either the old or the new file, two
// programs writing the same file at once never tear it, and a symbolic link
// at the target's name is never followed. Every file Tavo creates for the
// user goes through here (outputs written as they happen, below, too).
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

// A file of another user at the target's name: outputs refuse to replace it
// (unless the process may keep its owner); a disk image the user opened for
// writing is replaced, keeping owner and group where the process may.
enum class OtherUsersFile { Refuse, Replace };

struct ReplacementFile {
    std::FILE* file = nullptr;   // write the new content here
    std::string target;          // the name itself: a link there is refused, never followed
    std::string partial;
    std::string problem;         // why Begin or Commit failed
    std::string notice;          // what the new file could not keep of the old one
    bool newFile = false;        // begun by BeginNewFile: nothing is replaced
    bool nameTaken = false;      // BeginNewFile or its commit found the name taken
};

// False, with problem set ("it is a symbolic link", "it belongs to another
// user", or the system's reason), when the target may not be replaced or the
// file beside it cannot be created. The new file gets the old one's mode,
// owner and group where the process may give them.
bool BeginReplacement(ReplacementFile& r, const char* target,
                      OtherUsersFile others = OtherUsersFile::Refuse);
// As BeginReplacement, for a name that nothing may have: a file, a link or a
// directory there (now, or by the commit) is left alone and the begin or the
// commit fails with nameTaken set. For files named with a counter
// (screenshots), which then try the next name.
bool BeginNewFile(ReplacementFile& r, const char* target);
// Puts the new content in place; false (and the target untouched) when any
// write failed.
// durable: also wait until it is on the disk (not only safe from a crash
// of this program).
bool CommitReplacement(ReplacementFile& r, bool durable = true);
// Drops the new content; the target stays as it was.
void AbandonReplacement(ReplacementFile& r);

bool ReplaceFileContent(const char* target, const void* data, size_t size, bool durable = true,
                        std::string* problem = nullptr);

// Outputs written as they happen (the printer, the serial port): a terminal,
// device or FIFO is used as it is, without waiting for a reader; a regular
// file is written in place (created, or truncated when create is set). A
// symbolic link or another user's file is refused as above. Null, with
// problem set, when the name cannot be used.
std::FILE* OpenOutputStream(const char* name, bool create, std::string& problem);

// The file a name stands for, so that a disk image opened through a link is
// written back to the file the link points at.
std::string ResolvedTarget(const char* name);
// Makes a rename in the directory of path durable.
void SyncDirectoryOf(const std::string& path);
