// SPDX-License-Identifier: GPL-3.0-or-later
// The window menu's file chooser: what a folder lists for each image kind,
// and moving through it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/sdl/file_chooser.h"
#include "tests/machine/machine_fixture.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const FileChooser& c) {
    std::vector<std::string> names;
    for (const ChooserEntry& e : c.entries) names.push_back(e.name);
    return names;
}

struct Folder {
    machine_test::ScratchDir dir;
    Folder() {
        for (const char* name : {"b.rom", "a.ROM", "c.rom.gz", "game.dsk", "tape.cas", "notes.txt", ".hidden.rom"})
            std::ofstream(dir.File(name)) << "x";
        for (const char* name : {"games", "Zeta", ".cache"}) fs::create_directory(dir.File(name));
        std::ofstream(dir.File("games/inner.rom")) << "x";
    }
};

}  // namespace

TEST(FileChooser, ListsFoldersThenTheFilesOfItsKind) {
    Folder f;
    struct Case {
        MediaKind kind;
        bool eject;
        std::vector<std::string> names;
    } cases[] = {
        {MediaKind::Cartridge, false, {"..", "Zeta", "games", "a.ROM", "b.rom", "c.rom.gz"}},
        {MediaKind::Disk, true, {"[Eject]", "..", "Zeta", "games", "game.dsk", "[This folder as a disk]"}},
        {MediaKind::Tape, false, {"..", "Zeta", "games", "tape.cas"}},
    };
    for (const Case& c : cases) {
        FileChooser chooser;
        chooser.kind = c.kind;
        chooser.offerEject = c.eject;
        OpenFolder(chooser, f.dir.path.string() + "/");
        EXPECT_EQ(Names(chooser), c.names);
        EXPECT_EQ(chooser.folder, f.dir.path.string()) << "kept without its trailing slash";
        EXPECT_TRUE(chooser.error.empty());
    }
    FileChooser missing;
    missing.kind = MediaKind::Disk;
    OpenFolder(missing, f.dir.File("nowhere"));
    EXPECT_EQ(Names(missing), std::vector<std::string>{".."});
    EXPECT_FALSE(missing.error.empty());
}

TEST(FileChooser, MovesThroughFoldersAndChoosesAFile) {
    Folder f;
    FileChooser c;
    c.kind = MediaKind::Cartridge;
    c.offerEject = true;
    OpenFolder(c, f.dir.path.string());
    std::string path;
    JumpToLetter(c, 'G');
    EXPECT_EQ(c.entries[size_t(c.selected)].name, "games");
    EXPECT_EQ(ActivateChoice(c, path), ChooserResult::None);
    EXPECT_EQ(c.folder, f.dir.File("games"));
    EXPECT_EQ(Names(c), (std::vector<std::string>{"[Eject]", "..", "inner.rom"}));
    MoveChoice(c, 1);
    EXPECT_EQ(ActivateChoice(c, path), ChooserResult::None);   // ".."
    EXPECT_EQ(c.folder, f.dir.path.string());
    EXPECT_EQ(c.entries[size_t(c.selected)].name, "games") << "the folder just left stays chosen";
    MoveChoice(c, 100);
    EXPECT_EQ(c.entries[size_t(c.selected)].name, "c.rom.gz");
    MoveChoice(c, -100);
    EXPECT_EQ(ActivateChoice(c, path), ChooserResult::Eject);
    JumpToLetter(c, 'b');
    EXPECT_EQ(ActivateChoice(c, path), ChooserResult::Chosen);
    EXPECT_EQ(path, f.dir.File("b.rom"));
    EXPECT_EQ(FolderOf(path), f.dir.path.string());
}

// A disk may be a folder: the chooser's last row gives the folder it lists.
TEST(FileChooser, ADiskChooserOffersTheFolderItself) {
    Folder f;
    FileChooser c;
    c.kind = MediaKind::Disk;
    OpenFolder(c, f.dir.File("games"));
    MoveChoice(c, 100);
    std::string path;
    EXPECT_EQ(ActivateChoice(c, path), ChooserResult::Chosen);
    EXPECT_EQ(path, f.dir.File("games"));
}
