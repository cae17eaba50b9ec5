// SPDX-License-Identifier: GPL-3.0-or-later
// Image files: plain images used in place, gzip images expanded into
// temporary files and written back only when changed, and never in a way that
// loses the user's disk.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "machine/machine.h"
#include "storage/bios_trap.h"
#include "storage/image_files.h"
#include "storage/storage.h"
#include "tests/machine/machine_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/trap_caller.h"

namespace fs = std::filesystem;

namespace {

using machine_test::Gunzip;
using machine_test::GzipBytes;
using machine_test::ScratchDir;
using machine_test::WriteFile;

// Sector size in bytes for every buffer and offset below. Sector n starts at byte n * Sector, so
// sector 7 starts at byte 3584.
constexpr int Sector = 512;

// Returns size pseudo-random bytes from a seeded mt19937, so the same seed always gives the same
// disk. Each byte is the low 8 bits of one 32-bit draw, which gives data gzip can hardly shrink.
std::vector<uint8_t> Pattern(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = uint8_t(random());
    return bytes;
}

// Lists the bare file names of the entries in dir, in directory_iterator order. Callers only check
// a count or a one-element list, so the order never matters.
std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    return names;
}

// Temporary files go to TMPDIR, set for the test's lifetime.
struct TemporaryDirectoryFor {
    // Holds the TMPDIR value seen at construction. The destructor restores it only when had is
    // true.
    std::string previous;
    // Tells an unset TMPDIR from one set to an empty string, so the destructor can unset the
    // variable instead of setting it empty.
    bool had;
    explicit TemporaryDirectoryFor(const std::string& dir) {
        const char* old = std::getenv("TMPDIR");
        had = old != nullptr;
        previous = old ? old : "";
        // Overwrite flag 1 replaces any existing value, so the emulator's expanded copies land in
        // the test's own tmp folder.
        setenv("TMPDIR", dir.c_str(), 1);
    }
    // Puts the environment back exactly as it was: either the previous value or no variable at
    // all.
    ~TemporaryDirectoryFor() {
        if (had) setenv("TMPDIR", previous.c_str(), 1);
        else unsetenv("TMPDIR");
    }
};

// Fixture with a fresh scratch directory holding an images folder for disk files and a tmp folder
// that TMPDIR names. Temporaries() therefore sees every expanded copy the emulator makes.
class ImageFiles : public testing::Test {
protected:
    // SetUp runs after all members are built, so TMPDIR already names tmp before the folder
    // exists. The folder is still created before any test opens an image.
    void SetUp() override {
        fs::create_directory(dir.path / "tmp");
        fs::create_directory(dir.path / "images");
        m->options.verbose = 0;
    }
    std::string Image(const std::string& name) const { return (dir.path / "images" / name).string(); }
    std::vector<std::string> Temporaries() const { return FilesIn(dir.path / "tmp"); }

    ScratchDir dir;
    // Members are built in declaration order, so dir exists before this initializer reads
    // dir.path. Members are destroyed in reverse, so TMPDIR is restored before the scratch
    // directory goes away.
    TemporaryDirectoryFor tmp{(dir.path / "tmp").string()};
    std::unique_ptr<Machine> m = std::make_unique<Machine>();
};

}  // namespace

// Opening a name that does not exist succeeds and creates a zero-length file. The drive reports
// ready, yet sector 0 cannot be read because the image has no bytes.
TEST_F(ImageFiles, AMissingImageIsCreatedEmptyAndServesNoSector) {
    const std::string name = Image("new.dsk");
    ASSERT_TRUE(OpenDiskImage(*m, 0, name.c_str()));
    uint8_t buffer[Sector];
    EXPECT_TRUE(DiskReady(*m, 0));
    EXPECT_FALSE(ReadSector(*m, 0, 0, buffer));
    CloseDiskImage(*m, 0);
    EXPECT_TRUE(fs::exists(name));
    EXPECT_EQ(fs::file_size(name), 0u);
}

// A gzip image that is only read expands into exactly one file in TMPDIR. That file has the
// tavo-disk- prefix and mode 0600. Closing it prints nothing, leaves the packed bytes identical
// and removes the expanded copy.
TEST_F(ImageFiles, ACompressedImageOnlyReadStaysByteForByteAsItWas) {
    const std::vector<uint8_t> disk = Pattern(20 * Sector, 1);
    const std::string name = Image("read.dsk.gz");
    WriteFile(name, GzipBytes(disk, dir.File("scratch.gz")));
    const std::vector<uint8_t> packed = ReadWholeFile(name);

    ASSERT_TRUE(OpenDiskImage(*m, 0, name.c_str()));
    ASSERT_EQ(Temporaries().size(), 1u) << "expanded into TMPDIR";
    // The count is asserted first so that index 0 is known to exist here.
    const fs::path expanded = dir.path / "tmp" / Temporaries()[0];
    // rfind starting at position 0 only checks whether the name begins with the prefix; a match
    // returns 0.
    EXPECT_EQ(Temporaries()[0].rfind("tavo-disk-", 0), 0u);
    // Masking with perms::all (0777) drops set-id and sticky bits, so only the rwx bits are
    // compared.
    EXPECT_EQ(fs::status(expanded).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    uint8_t buffer[Sector];
    ASSERT_TRUE(ReadSector(*m, 0, 7, buffer));
    // Sector 7 must equal bytes 3584 to 4095 of the original pattern.
    EXPECT_TRUE(std::equal(buffer, buffer + Sector, disk.begin() + 7 * Sector));

    testing::internal::CaptureStdout();
    CloseDiskImage(*m, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ReadWholeFile(name), packed);
    EXPECT_TRUE(Temporaries().empty());
}

// One changed sector makes the close print OK. The gzip file must then hold the whole disk with
// sector 3 replaced, stay the only file in images, keep its mode and leave no temporary behind.
TEST_F(ImageFiles, AChangedCompressedImageIsWrittenBackWhole) {
    const std::vector<uint8_t> disk = Pattern(20 * Sector, 2);
    const std::string name = Image("save.dsk.gz");
    WriteFile(name, GzipBytes(disk, dir.File("scratch.gz")));
    // Mode 0640 is set on purpose so the write-back has a non-default mode to carry over to the
    // new file.
    fs::permissions(name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    ASSERT_TRUE(OpenDiskImage(*m, 0, name.c_str()));
    const std::vector<uint8_t> written(Sector, 0x77);
    ASSERT_TRUE(WriteSector(*m, 0, 3, written.data()));
    testing::internal::CaptureStdout();
    CloseDiskImage(*m, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OK\n");

    std::vector<uint8_t> expected = disk, content;
    // Expected disk: bytes 1536 to 2047 become 0x77 and everything else stays the pattern.
    std::copy(written.begin(), written.end(), expected.begin() + 3 * Sector);
    ASSERT_TRUE(Gunzip(name, content));
    EXPECT_EQ(content, expected);
    // A single entry in images shows that no side file was left over from the write-back.
    EXPECT_EQ(FilesIn(dir.path / "images"), std::vector<std::string>{"save.dsk.gz"});
    EXPECT_EQ(fs::status(name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(Temporaries().empty());
}

// Three damaged inputs, each saved under a name without .gz: a stream cut in half, a stream with a
// corrupt checksum, and a bare gzip signature. Each must fail with "Cannot expand image", leave
// the drive not ready, leave no temporary and leave the file untouched.
TEST_F(ImageFiles, DamagedCompressedImagesDoNotOpen) {
    const std::vector<uint8_t> packed = GzipBytes(Pattern(8 * Sector, 3), dir.File("scratch.gz"));
    std::vector<uint8_t> badCheck = packed;
    // A gzip stream ends with a 4-byte CRC-32 followed by a 4-byte length, so offset size - 6
    // falls inside the CRC.
    badCheck[badCheck.size() - 6] ^= 0xFF;   // the CRC at the end
    const std::vector<std::vector<uint8_t>> damaged = {
        {packed.begin(), packed.begin() + long(packed.size() / 2)},   // cut short
        badCheck,
        {0x1F, 0x8B, 0x00, 0x01, 0x02},   // the signature alone decides: compressed, and broken
    };
    for (size_t i = 0; i < damaged.size(); i++) {
        // The .dsk names show that the content, not the extension, decides that a file is
        // compressed.
        const std::string name = Image("bad" + std::to_string(i) + ".dsk");
        WriteFile(name, damaged[i]);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(OpenDiskImage(*m, 0, name.c_str())) << i;
        // Uses find rather than equality, so only the start of the message is fixed.
        EXPECT_NE(testing::internal::GetCapturedStdout().find("Cannot expand image " + name),
                  std::string::npos);
        EXPECT_FALSE(DiskReady(*m, 0));
        EXPECT_TRUE(Temporaries().empty()) << i;
        EXPECT_EQ(ReadWholeFile(name), damaged[i]);
    }
}

// Ten 720 KB disks is all a drive can use of an image: a compressed image
// that expands beyond them and a few megabytes more does not open, and its
// expansion stops there instead of filling the temporary directory.
TEST_F(ImageFiles, AnImageExpandingBeyondItsLimitIsRefused) {
    // Exactly MaxExpandedImage bytes must open, while one byte more must be refused. Both passes
    // reuse the same name, and drive 0 is closed after each pass so it is free for the next.
    for (const long long size : {MaxExpandedImage, MaxExpandedImage + 1}) {
        const std::string name = Image("bomb.dsk.gz");
        // All-zero data compresses very well, so a small file expands right up to the limit.
        WriteFile(name, GzipBytes(std::vector<uint8_t>(size_t(size), 0), dir.File("scratch.gz")));
        const std::vector<uint8_t> packed = ReadWholeFile(name);
        testing::internal::CaptureStdout();
        const bool opened = OpenDiskImage(*m, 0, name.c_str());
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(opened, size == MaxExpandedImage) << size;
        if (!opened) {
            EXPECT_EQ(output, "Cannot expand image " + name +
                                  ": it expands to more than 11 MB, and a drive uses at most ten 720 KB disks of an "
                                  "image\n");
            EXPECT_TRUE(Temporaries().empty());
        }
        // Runs after a refused open too. In both cases the packed file must stay byte for byte as
        // written.
        CloseDiskImage(*m, 0);
        EXPECT_EQ(ReadWholeFile(name), packed);
    }
}

// A written-back image keeps its owner, group and mode where the process may
// give them, and says what it could not keep; other hard links of the file
// keep the old content (the image file is replaced, not rewritten).
TEST_F(ImageFiles, AWriteBackKeepsOwnerGroupAndModeWhereItMay) {
    // Changing a file's owner to another user needs root, so the test is skipped without an
    // effective uid of 0.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of two users";
    // The same number serves as uid and gid. Each case chowns to (owner, owner) and checks st_uid
    // and st_gid against ownerAfter.
    const uid_t nobody = 65534;
    const passwd* nobodyUser = getpwuid(nobody);
    const group* nobodyGroup = getgrgid(nobody);
    ASSERT_TRUE(nobodyUser && nobodyGroup);
    // The notice expected when the nobody writer replaces a root-owned image: the new file belongs
    // to the writer and cannot be given back to root.
    const std::string lost = std::string("it now belongs to ") + nobodyUser->pw_name +
                             " instead of root; its group is now " + nobodyGroup->gr_name + " instead of root";
    // writerIsNobody drops the child to nobody; owner and mode prepare the image; hardLink adds a
    // second name; ownerAfter is the expected owner and group; notice is the expected line after
    // OK, empty when there is none.
    struct Case {
        const char* what;
        bool writerIsNobody;
        uid_t owner;
        fs::perms mode;
        bool hardLink;
        uid_t ownerAfter;
        std::string notice;
    } cases[] = {
        {"root, nobody's image", false, nobody, fs::perms(0640), false, nobody, ""},
        {"nobody, root's image", true, 0, fs::perms(0666), false, nobody, lost},
        {"root, a hard-linked image", false, 0, fs::perms(0600), true, 0, "its 1 other hard link(s) keep the old content"},
    };
    // All three folders get mode 0777 so a child running as nobody can create its temporary and
    // replacement files in them.
    for (const fs::path& p : {dir.path, dir.path / "images", dir.path / "tmp"}) fs::permissions(p, fs::perms::all);
    const std::vector<uint8_t> disk = Pattern(8 * Sector, 10);
    for (const Case& c : cases) {
        const std::string name = Image("owned.dsk.gz"), link = Image("link.dsk.gz");
        // Files from the previous case are removed first. A leftover link would change the
        // hard-link count the third case reports.
        fs::remove(name);
        fs::remove(link);
        WriteFile(name, GzipBytes(disk, dir.File("scratch.gz")));
        const std::vector<uint8_t> packed = ReadWholeFile(name);
        ASSERT_EQ(chown(name.c_str(), c.owner, c.owner), 0);
        fs::permissions(name, c.mode);
        if (c.hardLink) fs::create_hard_link(name, link);
        const std::string log = dir.File("log.txt");
        fs::remove(log);
        // Each case writes in a forked child, so setuid in the nobody case never touches the test
        // process. The child's stdout goes to log for the parent to compare.
        const pid_t pid = fork();
        if (pid == 0) {
            // setgroups and setgid must come before setuid, because once root is dropped they
            // would be refused. Exit codes 10 to 13 tell the parent which step failed.
            if (c.writerIsNobody && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
                _exit(10);
            if (!freopen(log.c_str(), "w", stdout)) _exit(13);
            auto machine = std::make_unique<Machine>();
            machine->options.verbose = 0;
            const std::vector<uint8_t> written(Sector, 0x99);
            if (!OpenDiskImage(*machine, 0, name.c_str()) || !WriteSector(*machine, 0, 2, written.data())) _exit(11);
            CloseDiskImage(*machine, 0);
            std::fflush(stdout);
            // The child exits 12 when the machine records a failed write-back, even though the
            // close has already printed its result.
            _exit(machine->storage.WriteBackFailed ? 12 : 0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << " " << status;
        std::string output;
        for (uint8_t ch : ReadWholeFile(log)) output.push_back(char(ch));
        // The log holds "OK\n", followed by "<name>: <notice>\n" for cases that have a notice.
        EXPECT_EQ(output, "OK\n" + (c.notice.empty() ? "" : name + ": " + c.notice + "\n")) << c.what;
        struct stat st;
        ASSERT_EQ(stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.ownerAfter) << c.what;
        EXPECT_EQ(st.st_gid, c.ownerAfter) << c.what;
        // Compared without a mask, so special bits must match c.mode as well.
        EXPECT_EQ(fs::status(name).permissions(), c.mode) << c.what;
        std::vector<uint8_t> content;
        ASSERT_TRUE(Gunzip(name, content));
        // Byte 1024 is the first byte of sector 2, and 0x99 there shows the new content reached
        // the file.
        EXPECT_EQ(content[2 * Sector], 0x99) << c.what;
        if (c.hardLink) {
            // The link still names the old file and keeps the pre-write bytes. This shows the
            // image name now points to a new file.
            EXPECT_EQ(ReadWholeFile(link), packed);
        }
    }
    EXPECT_TRUE(Temporaries().empty());
}

// Another program has the image open for writing: it is served
// write-protected, with a message, until that program is done with it.
TEST_F(ImageFiles, AnImageAnotherProgramHoldsIsWriteProtected) {
    // The same checks run once for a plain image and once for a gzip image.
    for (const std::string& name : {Image("held.dsk"), Image("held.dsk.gz")}) {
        const std::vector<uint8_t> disk = Pattern(4 * Sector, 11);
        WriteFile(name, name.ends_with(".gz") ? GzipBytes(disk, dir.File("scratch.gz")) : disk);
        // toParent carries the holder's one-byte result. toChild carries the parent's go-ahead,
        // which keeps the holder's image open until the parent has finished its own checks.
        int toChild[2], toParent[2];
        ASSERT_EQ(pipe(toChild), 0);
        ASSERT_EQ(pipe(toParent), 0);
        const pid_t holder = fork();
        if (holder == 0) {
            auto machine = std::make_unique<Machine>();
            machine->options.verbose = 0;
            // 'y' only when the holder has the image writable; otherwise the parent's
            // write-protect check would prove nothing.
            char c = OpenDiskImage(*machine, 0, name.c_str()) && !DiskReadOnly(*machine, 0) ? 'y' : 'n';
            if (write(toParent[1], &c, 1) != 1 || read(toChild[0], &c, 1) != 1) _exit(2);
            CloseDiskImage(*machine, 0);
            _exit(0);
        }
        char answer = 0;
        ASSERT_EQ(read(toParent[0], &answer, 1), 1);
        ASSERT_EQ(answer, 'y');

        testing::internal::CaptureStdout();
        ASSERT_TRUE(OpenDiskImage(*m, 0, name.c_str()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "The image " + name + " is in use by another program: write-protected\n");
        EXPECT_TRUE(DiskReadOnly(*m, 0));
        const std::vector<uint8_t> written(Sector, 0x55);
        EXPECT_FALSE(WriteSector(*m, 0, 1, written.data()));
        CloseDiskImage(*m, 0);

        // Releases the holder, then waits for it to exit so the next open finds nothing holding
        // the file.
        ASSERT_EQ(write(toChild[1], "x", 1), 1);
        int status = 0;
        waitpid(holder, &status, 0);
        for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(OpenDiskImage(*m, 0, name.c_str()));
        // An empty capture means no write-protect message this time.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_FALSE(DiskReadOnly(*m, 0)) << "the other program is done with it";
        CloseDiskImage(*m, 0);
    }
}

// When the image cannot be written back, the changed disk stays where the
// user is told it is.
TEST_F(ImageFiles, AFailedWriteBackKeepsTheChangedDisk) {
    // The folder holding a changed, still-open image is removed. The close must then print FAILED
    // with the reasons and keep the expanded copy in TMPDIR under the name it reports. It must
    // also set WriteBackFailed, and the kept copy must hold the changed disk.
    const std::vector<uint8_t> disk = Pattern(4 * Sector, 4);
    const fs::path folder = dir.path / "images" / "gone";
    fs::create_directory(folder);
    const std::string name = (folder / "lost.dsk.gz").string();
    WriteFile(name, GzipBytes(disk, dir.File("scratch.gz")));
    ASSERT_TRUE(OpenDiskImage(*m, 0, name.c_str()));
    const std::vector<uint8_t> written(Sector, 0x42);
    ASSERT_TRUE(WriteSector(*m, 0, 1, written.data()));
    // remove_all deletes the gzip file together with its folder, so the write-back has no target
    // left.
    fs::remove_all(folder);

    testing::internal::CaptureStdout();
    CloseDiskImage(*m, 0);
    std::string output = testing::internal::GetCapturedStdout();
    ASSERT_EQ(Temporaries().size(), 1u);
    const std::string kept = (dir.path / "tmp" / Temporaries()[0]).string();
    EXPECT_EQ(output, "FAILED\nCannot write back " + name +
                          ": another program has replaced or removed it meanwhile\nThe changed image " + name +
                          " is kept uncompressed in " + kept + "\n");
    EXPECT_TRUE(m->storage.WriteBackFailed) << "the run's exit status tells";
    std::vector<uint8_t> expected = disk;
    // Sector 1, bytes 512 to 1023, becomes 0x42.
    std::copy(written.begin(), written.end(), expected.begin() + Sector);
    EXPECT_EQ(ReadWholeFile(kept), expected);
}

// One file in both drives would be two disks that diverge: the second drive
// refuses it, also under another name, and the first keeps working.
TEST_F(ImageFiles, OneImageIsNeverInBothDrivesAndTenImagesAreTheMost) {
    const std::string name = Image("shared.dsk.gz"), plain = Image("shared.dsk");
    WriteFile(name, GzipBytes(Pattern(2 * Sector, 5), dir.File("scratch.gz")));
    WriteFile(plain, Pattern(2 * Sector, 5));
    fs::create_hard_link(plain, Image("other-name.dsk"));
    // First pair: the same gzip name in both drives. Second pair: a plain file and a hard link to
    // it under another name, which must still be refused as the same file. Drive 0 is closed after
    // each pass.
    for (const auto& [first, second] : {std::pair{name, name}, std::pair{plain, Image("other-name.dsk")}}) {
        ASSERT_TRUE(OpenDiskImage(*m, 0, first.c_str()));
        testing::internal::CaptureStdout();
        EXPECT_FALSE(OpenDiskImage(*m, 1, second.c_str()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Cannot open image " + second + ": it is already in use as " + first + "\n");
        EXPECT_FALSE(DiskReady(*m, 1));
        uint8_t buffer[Sector];
        EXPECT_TRUE(ReadSector(*m, 0, 1, buffer)) << "drive A still holds " << first;
        CloseDiskImage(*m, 0);
    }
    EXPECT_TRUE(Temporaries().empty());

    // Opens ImageSlotCount images directly through OpenImageFile, all with valid fds. One more is
    // refused with "too many images open". Each close then succeeds once, and a second close of
    // the same stream returns false.
    std::vector<ImageStream> open;
    std::vector<std::string> names;
    for (int i = 0; i < ImageSlotCount; i++) {
        names.push_back(Image("disk" + std::to_string(i) + ".dsk.gz"));
        WriteFile(names.back(), GzipBytes(Pattern(2 * Sector, 5), dir.File("scratch.gz")));
        open.push_back(OpenImageFile(*m, names.back().c_str()));
    }
    // A non-negative fd marks an opened stream; a refused open returns a negative fd.
    for (const ImageStream& s : open) EXPECT_GE(s.fd, 0);
    testing::internal::CaptureStdout();
    EXPECT_LT(OpenImageFile(*m, name.c_str()).fd, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Cannot open image " + name + ": too many images open\n");
    for (int i = 0; i < ImageSlotCount; i++) EXPECT_TRUE(CloseImageFile(*m, open[i], names[i].c_str(), false));
    // open[0] was already closed by the loop, so closing it again reports false.
    EXPECT_FALSE(CloseImageFile(*m, open[0], names[0].c_str(), false));
    EXPECT_TRUE(Temporaries().empty());
}

// A folder is no image: the drive shows it as a disk of its files.
TEST_F(ImageFiles, PcDriveNamesAreRefusedAndAFolderIsShownAsADisk) {
    // A letter followed by a colon is refused with a message, whatever the letter's case.
    // Image("") names the images folder itself, which opens as a ready disk.
    for (const std::string& name : {std::string("A:"), std::string("z:")}) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(OpenDiskImage(*m, 0, name.c_str())) << name;
        EXPECT_FALSE(testing::internal::GetCapturedStdout().empty()) << name;
        EXPECT_FALSE(DiskReady(*m, 0));
    }
    EXPECT_TRUE(OpenDiskImage(*m, 0, Image("").c_str()));
    EXPECT_TRUE(DiskReady(*m, 0));
    CloseDiskImage(*m, 0);
}

// A disk the host will not let us write is served read-only: reads work,
// writes answer "write protected" and the file stays as it was. The check
// runs as an unprivileged user, since root may write any file.
TEST_F(ImageFiles, AnImageTheHostWillNotLetUsWriteIsWriteProtected) {
    // 1440 sectors of 512 bytes make a 737280-byte disk.
    const std::vector<uint8_t> disk = Pattern(1440 * Sector, 6);
    const std::string plain = Image("locked.dsk");
    const std::string packed = Image("locked.dsk.gz");
    WriteFile(plain, disk);
    WriteFile(packed, GzipBytes(disk, dir.File("scratch.gz")));
    // Folders are open to all users while both images are readable only. An unprivileged child can
    // therefore create its expanded copy but not write the images.
    for (const fs::path& p : {dir.path, dir.path / "images", dir.path / "tmp"})
        fs::permissions(p, fs::perms::all);
    for (const std::string& name : {plain, packed})
        fs::permissions(name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::vector<uint8_t> plainBefore = ReadWholeFile(plain), packedBefore = ReadWholeFile(packed);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A root test process drops to uid 65534, because root could write the files anyway. A
        // non-root run stays as itself.
        if (geteuid() == 0 && setuid(65534) != 0) _exit(10);
        auto machine = std::make_unique<Machine>();
        machine->options.verbose = 0;
        // failures counts every check that went wrong and becomes the exit status, so status 0
        // means every check passed.
        int failures = 0;
        for (const std::string& name : {plain, packed}) {
            // Exit 11 when an image does not open, or opens writable.
            if (!OpenDiskImage(*machine, 0, name.c_str()) || !DiskReadOnly(*machine, 0)) _exit(11);
            uint8_t buffer[Sector];
            if (!ReadSector(*machine, 0, 2, buffer)) failures++;
            Z80Cpu cpu{};
            cpu.PC.w = 0x4012;        // PHYDIO: write one sector from 0000h
            cpu.AF.w = 0x0001;
            cpu.BC.w = 0x01F9;
            BiosTrap(*machine, cpu);
            if (cpu.AF.w != 0x0001) failures++;   // A = 0: write protected
            cpu.PC.w = 0x401E;        // DSKFMT drive A
            cpu.AF.w = 0x0200;
            cpu.DE.w = 0;
            BiosTrap(*machine, cpu);
            // The format call must be refused too, leaving AF at 0x0001 just as the sector write
            // did.
            if (cpu.AF.w != 0x0001) failures++;
            CloseDiskImage(*machine, 0);
        }
        _exit(failures);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Neither file changed, and no expanded copy was left in tmp.
    EXPECT_EQ(ReadWholeFile(plain), plainBefore);
    EXPECT_EQ(ReadWholeFile(packed), packedBefore);
    EXPECT_TRUE(Temporaries().empty());
}

// A process killed at any moment of the write-back leaves an image that
// expands to either the old disk or the new one.
TEST_F(ImageFiles, AKillDuringTheWriteBackLeavesAUsableImage) {
    const std::vector<uint8_t> disk = Pattern(1440 * Sector, 7);   // incompressible: slow to pack
    const std::vector<uint8_t> packed = GzipBytes(disk, dir.File("scratch.gz"));
    const std::string name = Image("killed.dsk.gz");
    const std::vector<uint8_t> written(Sector, 0xE5);
    std::vector<uint8_t> changed = disk;
    // changed is the only acceptable result besides the original disk: sector 9 (bytes 4608 to
    // 5119) filled with 0xE5.
    std::copy(written.begin(), written.end(), changed.begin() + 9 * Sector);

    // Tells the parent over a pipe when the write-back starts.
    auto runChild = [&](int signalFd) {
        auto machine = std::make_unique<Machine>();
        machine->options.verbose = 0;
        if (!OpenDiskImage(*machine, 0, name.c_str())) _exit(2);
        if (!WriteSector(*machine, 0, 9, written.data())) _exit(3);
        char go = 1;
        if (write(signalFd, &go, 1) != 1) _exit(4);
        CloseDiskImage(*machine, 0);
        _exit(0);
    };
    // The parent closes its write end so that read returns 0 if the child dies before signalling.
    // It then blocks for the go byte and returns the child's pid.
    auto startChild = [&](int pipeFds[2]) {
        EXPECT_EQ(pipe(pipeFds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(pipeFds[0]);
            runChild(pipeFds[1]);
        }
        close(pipeFds[1]);
        char go;
        EXPECT_EQ(read(pipeFds[0], &go, 1), 1);
        close(pipeFds[0]);
        return pid;
    };

    // One undisturbed write-back tells how long the window is.
    WriteFile(name, packed);
    int fds[2];
    auto start = std::chrono::steady_clock::now();
    pid_t pid = startChild(fds);
    int status;
    waitpid(pid, &status, 0);
    // window runs from the fork to the child's exit, so it also covers the open and expansion that
    // come before the write-back.
    auto window = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::mt19937 random(8);
    int oldSeen = 0, newSeen = 0;
    for (int round = 0; round < 24; round++) {
        WriteFile(name, packed);
        // Expanded copies left by a killed child are removed each round, because SIGKILL gives the
        // child no chance to remove them.
        for (const std::string& f : Temporaries()) fs::remove(dir.path / "tmp" / f);
        pid = startChild(fds);
        // A random fraction of window, in thousandths from 0 to 999/1000. For example, a draw of
        // 1250 gives 250/1000, a quarter of the window.
        auto delay = window * (random() % 1000) / 1000;
        std::this_thread::sleep_for(delay);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        std::vector<uint8_t> content;
        ASSERT_TRUE(Gunzip(name, content)) << "round " << round;
        // Any damaged stream, or content other than the old or the new disk, fails the round here.
        ASSERT_TRUE(content == disk || content == changed) << "round " << round;
        (content == disk ? oldSeen : newSeen)++;
    }
    // Printed for information only; neither outcome is required to occur.
    std::printf("killed write-backs: %d left the old disk, %d the new one\n", oldSeen, newSeen);
}

// A stop signal ends the run as the quit key does: the images are closed and
// the expanded copies removed.
TEST_F(ImageFiles, StopSignalsEndTheRunAndRemoveTheTemporaryFiles) {
    // Needs the built emulator binary and a C-BIOS ROM beside it; the test is skipped otherwise.
    if (!fs::exists(fs::path(TAVO_BINARY_DIR) / "msx2.rom")) GTEST_SKIP() << "no C-BIOS ROMs";
    const std::string name = Image("run.dsk.gz");
    WriteFile(name, GzipBytes(Pattern(4 * Sector, 9), dir.File("scratch.gz")));
    const std::vector<uint8_t> before = ReadWholeFile(name);
    for (int signal : {SIGTERM, SIGINT}) {
        const std::string log = dir.File("log.txt");
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Both stdout and stderr of the emulator go to the log for the checks below.
            int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            // The frame count is so large that the run is still going when the signal arrives.
            // Drive B and the tape are files in the scratch directory.
            execl(TAVO_BINARY_DIR "/tavo-headless", "tavo-headless", "--frames", "100000000",
                  "-diska", name.c_str(), "-diskb", dir.File("b.dsk").c_str(), "-tape",
                  dir.File("t.cas").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Waits up to 500 x 10 ms = 5 s for the gzip image to be expanded, which shows the
        // emulator has opened it.
        for (int i = 0; i < 500 && Temporaries().empty(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(Temporaries().size(), 1u);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        // The frames asked for were not run: the status says so.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << signal;
        std::string output;
        for (uint8_t c : ReadWholeFile(log)) output.push_back(char(c));
        EXPECT_NE(output.find("EXITED at PC"), std::string::npos) << output;
        EXPECT_NE(output.find("Closing images...OK"), std::string::npos) << output;
        // The stop removes the expanded copy, and since nothing was written, the gzip file stays
        // unchanged.
        EXPECT_TRUE(Temporaries().empty()) << signal;
        EXPECT_EQ(ReadWholeFile(name), before);
    }
}
