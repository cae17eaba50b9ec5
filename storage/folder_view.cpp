// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/folder_view.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace folder {

namespace {

using namespace dos;

constexpr uint8_t DeletedMark = 0xE5;
constexpr size_t NamesShown = 10;
constexpr int FatEpoch = 1980;

bool PrintableAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return uint8_t(c) > 0x20 && uint8_t(c) < 0x7F; });
}

// The disk's name for a file of the folder; false when it has none.
bool EntryNameOf(const std::string& hostName, char (&entry)[NameBytes]) {
    return PrintableAscii(hostName) && ToEntryName(hostName, entry, false);
}

// An entry's name for messages, whatever bytes a program put there.
std::string ShownName(const char* entry) {
    std::string name = FromEntryName(entry);
    for (char& c : name)
        if (uint8_t(c) < 0x20 || uint8_t(c) > 0x7E) c = '?';
    return name;
}

bool ByEntry(const FolderFile& a, const FolderFile& b) {
    return std::memcmp(a.entry, b.entry, NameBytes) < 0;
}

bool SameEntry(const FolderFile& a, const FolderFile& b) {
    return std::memcmp(a.entry, b.entry, NameBytes) == 0;
}

// Two host names that make one MSX name ("a.txt" and "A.TXT"): neither is
// shown, since the disk could hold only one of them.
void LeaveOutCollisions(FolderScan& scan) {
    std::vector<FolderFile> kept;
    for (size_t i = 0; i < scan.files.size();) {
        size_t j = i + 1;
        while (j < scan.files.size() && SameEntry(scan.files[i], scan.files[j])) ++j;
        if (j - i == 1) kept.push_back(std::move(scan.files[i]));
        else
            for (size_t k = i; k < j; ++k)
                scan.leftOut.push_back(scan.files[k].hostName + " (its MSX name " +
                                       FromEntryName(scan.files[k].entry) + " is another file's too)");
        i = j;
    }
    scan.files = std::move(kept);
}

void NoteHostFile(FolderFile& f, const struct stat& st) {
    f.device = st.st_dev;
    f.inode = st.st_ino;
    f.size = st.st_size;
    f.modified = st.st_mtim;
}

// The file's content, read without following a link; false with problem.
bool ReadHostFile(int directory, FolderFile& f, uint64_t room, std::string& problem) {
    const int fd = openat(directory, f.hostName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        problem = "cannot read " + f.hostName + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= room;
    if (!ok) problem = f.hostName + " changed while the folder was read";
    if (ok) {
        f.bytes.resize(size_t(st.st_size));
        size_t done = 0;
        while (done < f.bytes.size()) {
            const ssize_t n = pread(fd, f.bytes.data() + done, f.bytes.size() - done, off_t(done));
            if (n <= 0) break;
            done += size_t(n);
        }
        f.bytes.resize(done);
        NoteHostFile(f, st);
    }
    close(fd);
    return ok;
}

// The FAT's date and time of a host file's last change (local time; the
// format starts in 1980).
void FatStamp(const timespec& when, uint16_t& date, uint16_t& time) {
    tm local{};
    const time_t seconds = when.tv_sec;
    localtime_r(&seconds, &local);
    if (local.tm_year + 1900 < FatEpoch) {
        date = 1 << 5 | 1;
        time = 0;
        return;
    }
    date = uint16_t((local.tm_year + 1900 - FatEpoch) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    time = uint16_t(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

std::string Kilobytes(uint64_t bytes) {
    return std::to_string((bytes + 1023) / 1024) + " KB";
}

// A file's chain, checked against the clusters the files before it use: two
// files sharing a cluster is a damaged FAT.
bool ClaimChain(const FatVolume& v, const DirEntry& e, std::vector<bool>& used) {
    if (e.firstCluster == 0) return e.size == 0;
    std::vector<uint16_t> chain;
    if (ChainOf(v, e.firstCluster, chain) != FatError::None) return false;
    if (uint64_t(chain.size()) * ClusterBytes(v) < e.size) return false;
    for (uint16_t c : chain) {
        if (used[c]) return false;
        used[c] = true;
    }
    return true;
}

}  // namespace

FolderScan ScanFolder(int directory) {
    FolderScan scan;
    const int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0) close(listing);
        return scan;
    }
    while (const dirent* d = readdir(dir)) {
        const std::string name = d->d_name;
        if (name.empty() || name[0] == '.') continue;   // hidden files, "." and ".."
        struct stat st;
        if (fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        FolderFile f;
        if (S_ISDIR(st.st_mode)) scan.leftOut.push_back(name + "/ (a folder)");
        else if (S_ISLNK(st.st_mode)) scan.leftOut.push_back(name + " (a link)");
        else if (!S_ISREG(st.st_mode)) scan.leftOut.push_back(name + " (not a plain file)");
        else if (!EntryNameOf(name, f.entry)) scan.leftOut.push_back(name + " (not an 8.3 MSX name)");
        else {
            f.hostName = name;
            NoteHostFile(f, st);
            scan.files.push_back(std::move(f));
        }
    }
    closedir(dir);
    std::sort(scan.files.begin(), scan.files.end(), ByEntry);
    LeaveOutCollisions(scan);
    std::sort(scan.leftOut.begin(), scan.leftOut.end());
    return scan;
}

bool BuildFolderDisk(int directory, FolderScan& scan, MemoryDisk& disk, std::string& problem) {
    disk = EmptyDisk(FolderMedia);
    FatVolume v;
    if (MountVolume(v, DeviceOf(disk)) != FatError::None) {
        problem = "no empty disk could be made";
        return false;
    }
    const uint64_t cluster = ClusterBytes(v), room = uint64_t(v.clusterCount) * cluster;
    uint64_t need = 0;
    for (const FolderFile& f : scan.files) need += (uint64_t(f.size) + cluster - 1) / cluster * cluster;
    if (scan.files.size() > v.rootEntries || need > room) {
        problem = "its files take " + Kilobytes(need) + " in " + std::to_string(scan.files.size()) +
                  " files; a 720 KB disk holds " + Kilobytes(room) + " in at most " +
                  std::to_string(v.rootEntries) + " files";
        return false;
    }
    for (FolderFile& f : scan.files) {
        if (!ReadHostFile(directory, f, room, problem)) return false;
        uint16_t date = 0, time = 0;
        FatStamp(f.modified, date, time);
        DirEntry e;
        EntryPlace place;
        uint32_t done = 0;
        FatError error = CreateEntry(v, 0, f.entry, AttrArchive, date, time, e, place);
        if (error == FatError::None)
            error = WriteData(v, e, place, 0, f.bytes.data(), uint32_t(f.bytes.size()), done);
        if (error != FatError::None) {
            problem = f.hostName + " grew while the folder was read: the files no longer fit";
            return false;
        }
    }
    return true;
}

bool ReadDiskFiles(MemoryDisk& disk, std::vector<DiskFile>& files, std::vector<std::string>& skipped,
                   std::string& problem) {
    files.clear();
    skipped.clear();
    FatVolume v;
    if (MountVolume(v, DeviceOf(disk)) != FatError::None) {
        problem = "its boot sector or FAT describes no FAT12 disk";
        return false;
    }
    std::vector<bool> used(v.clusterCount + 2, false);
    for (uint32_t index = 0; index < v.rootEntries; ++index) {
        DirEntry e;
        const FatError error = ReadEntry(v, 0, index, e);
        if (error == FatError::NotFound) break;   // the end of the directory
        if (error != FatError::None) {
            problem = "its root directory cannot be read";
            return false;
        }
        if (uint8_t(e.name[0]) == DeletedMark || (e.attributes & AttrVolume)) continue;
        const std::string shown = ShownName(e.name);
        if (e.attributes & AttrDirectory) {
            skipped.push_back(shown + " (a sub-directory)");
            continue;
        }
        DiskFile f;
        std::memcpy(f.entry, e.name, NameBytes);
        if (HostNameOf(f.entry).empty()) {
            skipped.push_back(shown + " (not a name a folder takes)");
            continue;
        }
        for (const DiskFile& other : files)
            if (std::memcmp(other.entry, f.entry, NameBytes) == 0) {
                problem = "its directory holds " + shown + " twice";
                return false;
            }
        uint32_t done = 0;
        if (!ClaimChain(v, e, used)) {
            problem = "the FAT chain of " + shown + " is damaged";
            return false;
        }
        f.bytes.resize(e.size);
        if (e.size > 0 && (ReadData(v, e, 0, f.bytes.data(), e.size, done) != FatError::None || done != e.size)) {
            problem = shown + " cannot be read";
            return false;
        }
        files.push_back(std::move(f));
    }
    return true;
}

std::string HostNameOf(const char (&entry)[NameBytes]) {
    const std::string name = FromEntryName(entry);
    char back[NameBytes];
    if (!PrintableAscii(name) || !ToEntryName(name, back, false) || std::memcmp(back, entry, NameBytes) != 0)
        return {};
    return name;
}

std::string ShortList(const std::vector<std::string>& names) {
    std::string list;
    for (size_t i = 0; i < names.size() && i < NamesShown; ++i) list += (i ? ", " : "") + names[i];
    if (names.size() > NamesShown) list += " and " + std::to_string(names.size() - NamesShown) + " more";
    return list;
}

}  // namespace folder
