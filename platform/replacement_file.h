// Files written whole or not at all: the new content goes into a fresh file
// beside the target, is made durable and then renamed over it, so that a
// crash or kill at any moment leaves either the old or the new file, and two
// programs writing the same file at once never tear it.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

struct ReplacementFile {
    std::FILE* file = nullptr;   // write the new content here
    std::string target;          // the file a symbolic link points at, not the link
    std::string partial;
};

// False, with errno set, when the file beside the target cannot be created.
bool BeginReplacement(ReplacementFile& r, const char* target);
// Puts the new content in place; false (and the target untouched) when any
// write failed.
// durable: also wait until it is on the disk (not only safe from a crash
// of this program).
bool CommitReplacement(ReplacementFile& r, bool durable = true);
// Drops the new content; the target stays as it was.
void AbandonReplacement(ReplacementFile& r);

// The file a name stands for, so that a replacement takes the place of the
// file a symbolic link points at rather than the link.
std::string ResolvedTarget(const char* name);
// Makes a rename in the directory of path durable.
void SyncDirectoryOf(const std::string& path);

bool ReplaceFileContent(const char* target, const void* data, size_t size, bool durable = true);
