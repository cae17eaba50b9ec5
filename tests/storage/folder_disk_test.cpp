// SPDX-License-Identifier: GPL-3.0-or-later
// A host folder in a drive: its files on the disk byte for byte, what a
// program changes on the disk back in the folder, and nothing outside the
// folder ever touched, whatever the disk holds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dos/fat_volume.h"
#include "machine/machine.h"
#include "storage/folder_disk.h"
#include "storage/storage.h"
#include "storage/temporary_files.h"
#include "tests/machine/machine_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/trap_caller.h"

namespace fs = std::filesystem;
using namespace dos;

namespace {

using Files = std::map<std::string, std::vector<uint8_t>>;

// Same seed, same bytes: each byte is the low 8 bits of one draw, so a test's files repeat from
// run to run.
std::vector<uint8_t> Pattern(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = uint8_t(random());
    return bytes;
}

// The string's bytes, without a terminating zero.
std::vector<uint8_t> Text(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The plain files of a directory and their content.
Files FilesIn(const fs::path& dir) {
    Files files;
    // is_regular_file follows links, so only the is_symlink test keeps links out; subfolders are
    // skipped, and keys are host names with their case.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && !e.is_symlink()) files[e.path().filename()] = ReadWholeFile(e.path());
    return files;
}

// The drive as a sector device, as a program that writes sectors sees it.
SectorDevice DriveDevice(Machine& m) {
    // Sector s of drive 0 through ReadSector and WriteSector; the lambdas capture nothing and get
    // the Machine from the context pointer, so the Machine must outlive the device.
    return {&m,
            [](void* c, uint32_t s, uint8_t* b) { return ReadSector(*static_cast<Machine*>(c), 0, int(s), b); },
            [](void* c, uint32_t s, const uint8_t* b) {
                return WriteSector(*static_cast<Machine*>(c), 0, int(s), b);
            }};
}

// An entry together with its place, so a changed entry can be written back with WriteEntry.
struct Entry {
    DirEntry e;
    EntryPlace place;
};

Entry Find(FatVolume& v, const char* name) {
    Entry found;
    char pattern[NameBytes];
    // EXPECT rather than ASSERT, since this returns a value: a missing name records a failure and
    // gives back a default Entry.
    EXPECT_TRUE(ToEntryName(name, pattern, false));
    EXPECT_EQ(FindEntry(v, 0, pattern, 0, 0, found.e, found.place), FatError::None) << name;
    return found;
}

std::vector<uint8_t> ReadOnDisk(FatVolume& v, const char* name) {
    Entry f = Find(v, name);
    // Sized from the entry's size, then read from offset 0 in one call.
    std::vector<uint8_t> bytes(f.e.size);
    uint32_t done = 0;
    EXPECT_EQ(ReadData(v, f.e, 0, bytes.data(), f.e.size, done), FatError::None) << name;
    return bytes;
}

void WriteOnDisk(FatVolume& v, const char* name, const std::vector<uint8_t>& bytes) {
    char entry[NameBytes];
    ASSERT_TRUE(ToEntryName(name, entry, false));
    Entry f;
    // Finds the entry or creates it with the archive attribute, then truncates it to 0 before
    // writing, so shorter content leaves no tail of the old.
    if (FindEntry(v, 0, entry, 0, 0, f.e, f.place) != FatError::None) {
        ASSERT_EQ(CreateEntry(v, 0, entry, AttrArchive, 0, 0, f.e, f.place), FatError::None);
    }
    ASSERT_EQ(TruncateData(v, f.e, f.place, 0), FatError::None);
    uint32_t done = 0;
    ASSERT_EQ(WriteData(v, f.e, f.place, 0, bytes.data(), uint32_t(bytes.size()), done), FatError::None);
}

// A raw directory entry, as a program writing sectors may leave it: any
// eleven bytes as the name, the content in a fresh chain.
void RawEntry(FatVolume& v, const char (&name)[NameBytes + 1], const std::vector<uint8_t>& bytes) {
    DirEntry e;
    EntryPlace place;
    // A legal name first, so the entry and its chain are made the ordinary way; the name bytes are
    // then replaced with any bytes and written back, past ToEntryName's check.
    ASSERT_EQ(CreateEntry(v, 0, "PLACEHOLDER", AttrArchive, 0, 0, e, place), FatError::None);
    uint32_t done = 0;
    ASSERT_EQ(WriteData(v, e, place, 0, bytes.data(), uint32_t(bytes.size()), done), FatError::None);
    // Only the eleven name bytes are copied; the array's last slot holds the literal's terminating
    // zero.
    std::memcpy(e.name, name, NameBytes);
    ASSERT_EQ(WriteEntry(v, place, e), FatError::None);
}

class FolderDrive : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(folder);
        m->options.verbose = 0;
    }
    void TearDown() override {
        // Every drive is closed, so a test that stopped midway still releases its images.
        for (int d = 0; d < DriveCount; d++) CloseDiskImage(*m, d);
    }
    void Put(const std::string& name, const std::vector<uint8_t>& bytes) const {
        machine_test::WriteFile((folder / name).string(), bytes);
    }
    // Opens the folder in drive A, with what it said.
    bool Open(std::string& said) {
        // OpenDiskImage reports left-off names and refusals on standard output, so it is captured.
        testing::internal::CaptureStdout();
        const bool opened = OpenDiskImage(*m, 0, folder.c_str());
        said = testing::internal::GetCapturedStdout();
        return opened;
    }
    // Closing is when changes reach the folder, so what it prints tells of write-back trouble.
    std::string Close() {
        testing::internal::CaptureStdout();
        CloseDiskImage(*m, 0);
        return testing::internal::GetCapturedStdout();
    }
    FatVolume Mount() {
        FatVolume v;
        // EXPECT, so a failed mount still returns the volume.
        EXPECT_EQ(MountVolume(v, DriveDevice(*m)), FatError::None);
        return v;
    }

    machine_test::ScratchDir dir;
    // Declared after dir, so dir.path exists when this is built from it.
    fs::path folder = dir.path / "folder";
    std::unique_ptr<Machine> m = std::make_unique<Machine>();
};

}  // namespace

TEST_F(FolderDrive, ShowsTheFolderFilesByteForByteAndNamesWhatIsLeftOff) {
    // Names that fit the disk: readme.txt shows as README.TXT and x as X; an empty file is
    // included.
    const Files shown = {{"readme.txt", Text("Tavo reads this\r\n")},
                         {"GAME.BIN", Pattern(70000, 1)},
                         {"EMPTY.DAT", {}},
                         {"x", Pattern(1025, 2)}};
    for (const auto& [name, bytes] : shown) Put(name, bytes);
    // Too long, a space, two dots, and two names that differ only in case and so collide on the
    // disk; .hidden is skipped without a word.
    for (const char* name : {"long_name.text", "a b.txt", "two.dots.txt", "Same.txt", "SAME.TXT", ".hidden"})
        Put(name, Text("left off"));
    fs::create_directory(folder / "sub");
    machine_test::WriteFile(dir.File("outside.txt"), Text("outside"));
    fs::create_symlink(dir.File("outside.txt"), folder / "link.txt");

    std::string said;
    ASSERT_TRUE(Open(said));
    EXPECT_TRUE(DiskReady(*m, 0));
    EXPECT_FALSE(DiskReadOnly(*m, 0));
    for (const char* name : {"long_name.text", "a b.txt", "two.dots.txt", "Same.txt", "SAME.TXT", "sub/", "link.txt"})
        EXPECT_NE(said.find(name), std::string::npos) << name << " is named as left off: " << said;
    // Seven: the five left-off files, the folder sub and the link.
    EXPECT_NE(said.find("7 name(s) left off the disk"), std::string::npos) << said;
    EXPECT_EQ(said.find(".hidden"), std::string::npos) << said;

    FatVolume v = Mount();
    EXPECT_EQ(v.media, 0xF9);
    // 1440 sectors of media F9h, whatever the files add up to.
    EXPECT_EQ(v.totalSectors, 1440u);
    EXPECT_EQ(ReadOnDisk(v, "README.TXT"), shown.at("readme.txt"));
    EXPECT_EQ(ReadOnDisk(v, "GAME.BIN"), shown.at("GAME.BIN"));
    EXPECT_EQ(ReadOnDisk(v, "EMPTY.DAT"), shown.at("EMPTY.DAT"));
    EXPECT_EQ(ReadOnDisk(v, "X"), shown.at("x"));
    int entries = 0;
    DirEntry e;
    for (uint32_t i = 0; ReadEntry(v, 0, i, e) == FatError::None; ++i) entries++;
    EXPECT_EQ(entries, 4) << "only the files with MSX names";
    uint8_t sector[SectorSize];
    // Sector 1440 is one past the last; reading and writing it both fail.
    EXPECT_FALSE(ReadSector(*m, 0, 1440, sector)) << "the disk ends at 720 KB";
    EXPECT_FALSE(WriteSector(*m, 0, 1440, sector));

    EXPECT_EQ(Close(), "") << "nothing written, nothing to say";
    // The four shown files plus the six left off; FilesIn counts neither the link nor the
    // subfolder.
    EXPECT_EQ(FilesIn(folder).size(), shown.size() + 6);
    EXPECT_EQ(ReadWholeFile(dir.File("outside.txt")), Text("outside"));
}

// Written, created, deleted and renamed files reach the folder after a
// quiet time and at the end; a file the disk did not change is not
// rewritten.
TEST_F(FolderDrive, ChangesOnTheDiskLandInTheFolder) {
    const std::vector<uint8_t> kept = Pattern(3000, 3), old = Pattern(5000, 4);
    Put("keep.txt", kept);
    Put("change.txt", Text("before"));
    Put("gone.txt", Text("to be deleted"));
    Put("old.txt", old);
    struct stat before;
    // The inode before opening, to show later that keep.txt is the same file and not a rewritten
    // copy.
    ASSERT_EQ(stat((folder / "keep.txt").c_str(), &before), 0);
    std::string said;
    ASSERT_TRUE(Open(said));
    FatVolume v = Mount();
    const std::vector<uint8_t> changed = Pattern(9000, 5), created = Pattern(20000, 6);
    WriteOnDisk(v, "CHANGE.TXT", changed);
    WriteOnDisk(v, "NEW.DAT", created);
    Entry gone = Find(v, "GONE.TXT");
    ASSERT_EQ(DeleteEntry(v, gone.place, gone.e), FatError::None);
    Entry renamed = Find(v, "OLD.TXT");
    // Renamed in place: REN padded to eight characters, then TXT.
    std::memcpy(renamed.e.name, "REN     TXT", NameBytes);
    ASSERT_EQ(WriteEntry(v, renamed.place, renamed.e), FatError::None);

    // Files that already existed keep their host case; new and renamed files get the disk's
    // upper-case name.
    const Files expected = {{"keep.txt", kept}, {"change.txt", changed}, {"NEW.DAT", created}, {"REN.TXT", old}};
    // FolderQuietFrames − 1 calls on a quiet disk are one short; the next call writes the changes.
    for (int frame = 1; frame < FolderQuietFrames; frame++) WriteBackQuietFolders(*m);
    EXPECT_EQ(FilesIn(folder).size(), 4u) << "not yet: the disk has not been quiet long enough";
    EXPECT_EQ(FilesIn(folder).count("NEW.DAT"), 0u);
    WriteBackQuietFolders(*m);
    EXPECT_EQ(FilesIn(folder), expected) << "after a quiet time";

    // A second change, left for the close to carry.
    WriteOnDisk(v, "NEW.DAT", Text("second"));
    EXPECT_EQ(Close(), "");
    Files last = expected;
    last["NEW.DAT"] = Text("second");
    EXPECT_EQ(FilesIn(folder), last) << "at the end";
    struct stat st;
    ASSERT_EQ(stat((folder / "keep.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, before.st_ino) << "an unchanged file is not rewritten";
    EXPECT_EQ(fs::directory_iterator(dir.path)->path(), folder) << "nothing written beside the folder";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

// Entries a program may write that name no file of the folder, or one
// outside it, stay on the disk only; a link in the folder is never written
// through.
TEST_F(FolderDrive, HostileNamesNeverReachOutsideTheFolder) {
    machine_test::WriteFile(dir.File("outside.txt"), Text("outside"));
    // A link to a file outside the folder and a link to the scratch directory itself.
    fs::create_symlink(dir.File("outside.txt"), folder / "EVIL.TXT");
    fs::create_symlink(dir.path, folder / "UP");
    std::string said;
    ASSERT_TRUE(Open(said));
    FatVolume v = Mount();
    // Dot and dot-dot, slashes and a backslash, a control byte, lower case, a space and DEL; the
    // \x01 literal is split so the hex escape does not also take the B after it.
    const char hostile[][NameBytes + 1] = {
        "..         ", ".          ", "A/B     TXT", "..//ETC    ", "A\\B     TXT", "\x01" "BAD    TXT",
        "lower   txt", "A B     TXT", "NUL\x7F    TXT",
    };
    for (const auto& name : hostile) RawEntry(v, name, Text("hostile"));
    // These go through the normal name check; EVIL.TXT and UP also name links in the folder.
    WriteOnDisk(v, "EVIL.TXT", Text("through the link"));
    WriteOnDisk(v, "UP", Text("a link to a folder has the name"));
    WriteOnDisk(v, "FINE.TXT", Text("fine"));

    const std::string closing = Close();
    EXPECT_NE(closing.find("not written to the folder"), std::string::npos) << closing;
    EXPECT_NE(closing.find("cannot carry EVIL.TXT"), std::string::npos) << closing;
    EXPECT_NE(closing.find("cannot carry UP"), std::string::npos) << closing;
    // The file behind EVIL.TXT keeps its content, and both links are still links.
    EXPECT_EQ(ReadWholeFile(dir.File("outside.txt")), Text("outside"));
    EXPECT_TRUE(fs::is_symlink(folder / "EVIL.TXT"));
    EXPECT_TRUE(fs::is_symlink(folder / "UP"));
    // FINE.TXT is the only regular file, so no hostile entry became one.
    EXPECT_EQ(FilesIn(folder), (Files{{"FINE.TXT", Text("fine")}}));
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(dir.path)) beside.push_back(e.path().filename());
    std::sort(beside.begin(), beside.end());
    // Nothing new beside the folder either.
    EXPECT_EQ(beside, (std::vector<std::string>{"folder", "outside.txt"}));
}

// A disk a program left damaged is carried over not at all: the folder
// keeps every file as it was, and the run says so (exit status 2).
TEST_F(FolderDrive, ADamagedDiskLeavesTheFolderAsItWas) {
    const std::vector<uint8_t> a = Pattern(4000, 7), b = Pattern(3000, 8);
    struct Case {
        const char* what;
        std::function<void(FatVolume&)> damage;
    } cases[] = {
        {"a chain that loops", [](FatVolume& v) {
             // Points the FAT entry of the cluster after A.BIN's first back at that first cluster.
             const uint16_t first = Find(v, "A.BIN").e.firstCluster;
             SetFatEntry(v, uint16_t(first + 1), first);
             FlushFat(v);
         }},
        {"a chain that leaves the disk", [](FatVolume& v) {
             SetFatEntry(v, Find(v, "A.BIN").e.firstCluster, 0xFF0);
             FlushFat(v);
         }},
        {"two files on one chain", [](FatVolume& v) {
             Entry b = Find(v, "B.BIN");
             // B.BIN's entry now starts on A.BIN's chain.
             b.e.firstCluster = Find(v, "A.BIN").e.firstCluster;
             WriteEntry(v, b.place, b.e);
         }},
        {"one name twice", [](FatVolume& v) {
             Entry b = Find(v, "B.BIN");
             std::memcpy(b.e.name, "A       BIN", NameBytes);
             WriteEntry(v, b.place, b.e);
         }},
        {"a size past its chain", [](FatVolume& v) {
             Entry a = Find(v, "A.BIN");
             // 600000 bytes claimed for a 4000-byte file's chain.
             a.e.size = 600000;
             WriteEntry(v, a.place, a.e);
         }},
        {"no boot sector", [](FatVolume& v) {
             const uint8_t zeros[SectorSize] = {};
             // Zeros go straight through the device to sector 0, beneath the volume.
             v.device.write(v.device.context, 0, zeros);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder each case, since each case damages the disk made from it.
        fs::remove_all(folder);
        fs::create_directory(folder);
        Put("a.bin", a);
        Put("b.bin", b);
        // Cleared per case, so each case must set it again.
        m->storage.WriteBackFailed = false;
        std::string said;
        ASSERT_TRUE(Open(said));
        FatVolume v = Mount();
        // Written before the damage, and lost with it: a damaged disk carries nothing over.
        WriteOnDisk(v, "NEW.TXT", Text("lost with the damaged disk"));
        c.damage(v);
        const std::string closing = Close();
        EXPECT_NE(closing.find("The disk in drive A is damaged"), std::string::npos) << closing;
        EXPECT_EQ(FilesIn(folder), (Files{{"a.bin", a}, {"b.bin", b}}));
        EXPECT_TRUE(m->storage.WriteBackFailed);
    }
}

// A folder whose files do not fit is refused with its size, and the drive
// stays empty; a folder of many thousand files is refused at once.
TEST_F(FolderDrive, AFolderThatDoesNotFitIsRefusedWithItsSize) {
    struct Case {
        const char* what;
        int files;
        size_t size;
        const char* said;
    } cases[] = {
        {"too many bytes", 8, 100 * 1024, "its files take 800 KB in 8 files; a 720 KB disk holds 713 KB"},
        {"too many files", 113, 10, "its files take 113 KB in 113 files; a 720 KB disk holds 713 KB in at most 112"},
        {"twenty thousand files", 20000, 0, "its files take 0 KB in 20000 files; a 720 KB disk holds 713 KB in at most 112 files"},
    };
    // Each 10-byte file counts as a whole KB, so 113 files take 113 KB, one file more than the 112
    // root entries; 713 KB matches (1440 − 14) / 2 clusters of 1 KB.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directory(folder);
        const std::vector<uint8_t> bytes(c.size, 0x42);
        // F plus six digits from 100000, so every name has seven characters and fits
        // eight-plus-three.
        for (int i = 0; i < c.files; i++) Put("F" + std::to_string(100000 + i) + ".DAT", bytes);
        std::string said;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Open(said));
        // Even the 20000-file folder is refused within five seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_NE(said.find("Cannot use folder " + folder.string() + " as a disk: " + c.said), std::string::npos)
            << said;
        EXPECT_FALSE(DiskReady(*m, 0));
    }
    fs::remove_all(folder);
    fs::create_directory(folder);
    // 112 names fill the root exactly, and 112 × 6 KB = 672 KB stays under 713 KB.
    for (int i = 0; i < 112; i++) Put("F" + std::to_string(i) + ".DAT", std::vector<uint8_t>(6 * 1024, uint8_t(i)));
    std::string said;
    EXPECT_TRUE(Open(said)) << "112 files of 6 KB fill the disk to 672 KB: " << said;
}

// One folder in two drives would be two disks writing one folder.
TEST_F(FolderDrive, OneFolderIsNeverInBothDrives) {
    Put("a.txt", Text("a"));
    std::string said;
    ASSERT_TRUE(Open(said));
    testing::internal::CaptureStdout();
    // folder/. names the same folder by another path, and drive B still refuses it.
    EXPECT_FALSE(OpenDiskImage(*m, 1, (folder / ".").c_str()));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("already in use"), std::string::npos);
}

// A process killed at any moment while it carries a changed file into the
// folder leaves the file whole, old or new; the next start removes what the
// killed one had half written.
TEST_F(FolderDrive, AKillMidWriteLeavesTheFilesWhole) {
    constexpr size_t Size = 300 * 1024;
    std::vector<std::vector<uint8_t>> generations;
    // Three 300 KB contents, all bytes 0, 1 or 2, so any mixture of two shows.
    for (uint8_t g : {0, 1, 2}) generations.push_back(std::vector<uint8_t>(Size, g));
    Put("DATA.BIN", generations[0]);
    std::mt19937 random(20260314);
    for (int round = 0; round < 20; round++) {
        const int status = KillAtRandomMoment(random, [&] {
            auto writer = std::make_unique<Machine>();
            writer->options.verbose = 0;
            // g goes 1, 2, 1, 2 (1 XOR 3 = 2, 2 XOR 3 = 1), so each close carries content that
            // differs from the folder's.
            for (uint8_t g = 1;; g ^= 3) {
                // The writer returns only when open or mount fails; otherwise it loops until
                // killed.
                if (!OpenDiskImage(*writer, 0, folder.c_str())) return;
                FatVolume v;
                if (MountVolume(v, DriveDevice(*writer)) != FatError::None) return;
                WriteOnDisk(v, "DATA.BIN", generations[g]);
                CloseDiskImage(*writer, 0);
            }
        });
        // A writer that exited rather than being killed had failed to open or mount.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << WEXITSTATUS(status);
        const std::vector<uint8_t> data = ReadWholeFile((folder / "DATA.BIN").string());
        // Generation 0 is allowed as well, for a kill before any close finished.
        EXPECT_TRUE(data == generations[0] || data == generations[1] || data == generations[2]) << round;
    }
    // Removes what killed writers half wrote; afterwards DATA.BIN alone is left.
    RemoveLeftovers({folder.string()});
    EXPECT_EQ(FilesIn(folder).size(), 1u) << "only DATA.BIN once the leftovers are gone";
}
