// SPDX-License-Identifier: GPL-3.0-or-later
// A host folder seen as a 720 KB MSX disk, both ways: the folder's files put
// on a freshly formatted disk in memory, and the files a disk holds read back
// out of it. Only plain files whose names are MSX names (8.3, printable
// ASCII, no character a directory entry refuses) make it onto the disk;
// links, sub-folders, devices and other names are left out, by name.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "dos/fat_volume.h"
#include "dos/memory_disk.h"

namespace folder {

// The disk a folder is shown as: double-sided, 720 KB.
constexpr uint8_t FolderMedia = 0xF9;

// The folder's file as it was when the folder and the disk last agreed:
// its name in both, its content, and what the host said about it then (to
// tell when another program has changed it meanwhile).
struct FolderFile {
    char entry[dos::NameBytes] = {};   // "NAME    EXT"
    std::string hostName;
    std::vector<uint8_t> bytes;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
};

struct FolderScan {
    std::vector<FolderFile> files;       // by entry name; content not read yet
    std::vector<std::string> leftOut;    // "name (why)"
    uint64_t clusterBytes = 0;           // what the files take on the disk
};

// Lists the folder open at directory without following any link in it.
FolderScan ScanFolder(int directory);

// The folder's files on a new disk; false, with problem saying why (they do
// not fit, with their size and what fits; a file that cannot be read), when
// the whole folder cannot be shown. Reads the files' content into scan.
bool BuildFolderDisk(int directory, FolderScan& scan, dos::MemoryDisk& disk, std::string& problem);

// A file of a disk's root directory, as a program left it.
struct DiskFile {
    char entry[dos::NameBytes] = {};
    std::vector<uint8_t> bytes;
};

// The files of the disk's root directory. Entries no folder can take
// (sub-directories, names that are not MSX names) go to skipped; false,
// with problem, when the boot sector, the FAT or the directory make no sense
// (a chain that loops or ends early, one name twice).
bool ReadDiskFiles(dos::MemoryDisk& disk, std::vector<DiskFile>& files, std::vector<std::string>& skipped,
                   std::string& problem);

// The folder's name for an entry name, or empty when the entry's name is not
// one a folder may take (a path separator, "..", a control character...).
std::string HostNameOf(const char (&entry)[dos::NameBytes]);

// "a, b, c and 4 more": a list short enough for one message.
std::string ShortList(const std::vector<std::string>& names);

}  // namespace folder
