// SPDX-License-Identifier: GPL-3.0-or-later
// A process killed at any moment while it writes back a changed gzip disk
// image and CMOS.ROM leaves each file whole: the old content or the new.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/rtc.h"
#include "storage/storage.h"
#include "tests/machine/machine_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/trap_caller.h"

namespace {

using machine_test::ScratchDir;

constexpr int DiskSize = 737280;

std::vector<uint8_t> Expanded(const std::string& name) {
    std::vector<uint8_t> bytes;
    gzFile in = gzopen(name.c_str(), "rb");
    if (!in) return bytes;
    uint8_t chunk[65536];
    for (int n; (n = gzread(in, chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    if (gzclose(in) != Z_OK) bytes.push_back(0);   // damaged: never equal to a disk
    return bytes;
}

// Writes generation g into sector 0 of the disk and into the clock memory,
// again and again, until killed.
[[noreturn]] void WriteForever(const std::string& image, const std::string& cmos) {
    auto m = std::make_unique<Machine>();
    m->options.verbose = 0;
    m->RomFileNames[RomCmos] = cmos;
    for (uint8_t g = 1;; g ^= 3) {
        uint8_t sector[SectorSize];
        std::memset(sector, g, sizeof sector);
        if (!OpenDiskImage(*m, 0, image.c_str()) || !WriteSector(*m, 0, 0, sector)) _exit(2);
        CloseDiskImage(*m, 0);
        std::memset(m->clock.CmosMemory, g, CmosSize);
        m->clock.CmosChanged = true;
        if (!WriteCmosBack(*m)) _exit(3);
    }
}

}  // namespace

TEST(KilledWriteBack, FilesAreOldOrNewAfterEveryKill) {
    ScratchDir dir;
    const std::string image = dir.File("disk.dsk.gz"), cmos = dir.File("CMOS.ROM");
    std::vector<std::vector<uint8_t>> disks, clocks;
    for (uint8_t g : {0, 1, 2}) {
        std::vector<uint8_t> disk(DiskSize, 0xE5);
        std::memset(disk.data(), g, SectorSize);
        disks.push_back(disk);
        clocks.push_back(std::vector<uint8_t>(CmosSize, g));
    }
    machine_test::WriteFile(image, machine_test::GzipBytes(disks[0], dir.File("scratch.gz")));
    machine_test::WriteFile(cmos, clocks[0]);

    std::mt19937 random(20261213);
    for (int round = 0; round < 30; round++) {
        const int status = KillAtRandomMoment(random, [&] {
            setenv("TMPDIR", dir.path.c_str(), 1);   // expanded copies die with the child
            WriteForever(image, cmos);
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << WEXITSTATUS(status);

        const std::vector<uint8_t> disk = Expanded(image);
        const std::vector<uint8_t> clock = ReadWholeFile(cmos);
        EXPECT_TRUE(disk == disks[0] || disk == disks[1] || disk == disks[2]) << "round " << round;
        EXPECT_TRUE(clock == clocks[0] || clock == clocks[1] || clock == clocks[2]) << "round " << round;
    }
}
