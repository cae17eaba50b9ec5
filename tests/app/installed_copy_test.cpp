// SPDX-License-Identifier: GPL-3.0-or-later
// Tavo installed as a copy in a directory of its own: the program directory
// holds the binary and the ROMs, and the program creates nothing there (or
// in the current directory) that the user did not ask for; an installed copy
// that may not be written starts, runs and quits all the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// A copy of tavo-headless and the system ROMs of the build in a new directory.
fs::path InstalledCopy() {
    const fs::path install = MakeScratchDirectory("installed");
    const fs::path build = TAVO_BINARY_DIR;
    fs::copy_file(build / "tavo-headless", install / "tavo-headless");
    for (const auto& entry : fs::directory_iterator(build))
        if (entry.path().extension() == ".rom") fs::copy_file(entry.path(), install / entry.path().filename());
    return install;
}

// Runs the copy in its own directory; as root, as the unprivileged user
// nobody, since root may write anywhere.
ProgramResult RunCopy(const fs::path& install, const std::string& arguments) {
    const std::string user = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    return RunCommand(user + "./tavo-headless " + arguments, install.string());
}

}  // namespace

TEST(InstalledCopy, CreatesOnlyWhatTheDesignNames) {
    if (!fs::exists(fs::path(TAVO_BINARY_DIR) / "msx2.rom")) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const fs::path install = InstalledCopy();
    fs::permissions(install, fs::perms::all);
    const std::set<std::string> before = Listing(install);
    const ProgramResult run = RunCopy(install, "-msx2 --frames 60");
    EXPECT_EQ(run.status, 0) << run.output;
    std::set<std::string> after = Listing(install);
    after.erase("MSX.CAS");   // the default tape is created when missing
    EXPECT_EQ(after, before) << run.output;
    EXPECT_EQ(run.output.find("DRIVEA"), std::string::npos) << "no default disk image: the drive is empty";
    fs::remove_all(install);
}

TEST(InstalledCopy, AReadOnlyCopyStartsRunsAndQuits) {
    if (!fs::exists(fs::path(TAVO_BINARY_DIR) / "msx2.rom")) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    if (geteuid() == 0 && system("setpriv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
    const fs::path install = InstalledCopy();
    for (const auto& entry : fs::directory_iterator(install))
        fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read |
                                          (entry.path().filename() == "tavo-headless"
                                               ? fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec
                                               : fs::perms::none));
    fs::permissions(install, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::set<std::string> before = Listing(install);
    for (const char* model : {"-msx1", "-msx2", "-msx2+"}) {
        const ProgramResult run = RunCopy(install, std::string(model) + " --frames 100");
        EXPECT_EQ(run.status, 0) << model << "\n" << run.output;
        EXPECT_NE(run.output.find("Closing images...OK"), std::string::npos) << model << "\n" << run.output;
    }
    EXPECT_EQ(Listing(install), before);
    fs::permissions(install, fs::perms::all);
    fs::remove_all(install);
}
