// SPDX-License-Identifier: GPL-3.0-or-later
// Files dropped on the window of a running machine: a cartridge restarts the
// MSX with it in slot A, a disk goes into drive A, a tape into the cassette
// player, each told in one line over the picture. SDL's dummy video driver
// gives the window; the drops are SDL's own drop events.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/entry.h"
#include "machine/cartridge.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "platform/sdl/sdl_host.h"
#include "storage/storage.h"
#include "tests/machine/machine_fixture.h"
#include "tests/support/machine_run.h"

namespace {

struct DropRun {
    std::string rom, disk, tape;
    SdlHost* host = nullptr;
    int frames = 0;
    std::string signature, title, diskName, tapeNote;
    bool tapeLoaded = false;
};

void Drop(const std::string& file) {
    SDL_Event drop{};
    drop.type = SDL_DROPFILE;
    drop.drop.file = SDL_strdup(file.c_str());
    SDL_PushEvent(&drop);
}

std::string Signature(Machine& m) {
    std::string text;
    for (uint16_t a = 0xC000; a < 0xC004; a++) text += char(ReadMemory(m, a));
    return text;
}

void AtFrame(void* context, Machine& m) {
    DropRun& r = *static_cast<DropRun*>(context);
    switch (++r.frames) {
    case 30: Drop(r.rom); break;
    case 200:
        r.signature = Signature(m);
        r.title = SDL_GetWindowTitle(r.host->display.window);
        Drop(r.disk);
        Drop(r.tape);
        break;
    case 202:
        r.diskName = m.options.diska ? m.options.diska : "";
        r.tapeLoaded = m.storage.TapeStream != nullptr;
        if (!r.host->overlays.note.empty()) r.tapeNote = r.host->overlays.note.back();
        m.cpu.RunFlag = 0;
        break;
    default: break;
    }
}

}  // namespace

TEST(SdlDrop, ACartridgeDiskAndTapeDroppedOnTheWindowGoIn) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    machine_test::ScratchDir dir;
    static SdlHost host;
    host = SdlHost{};
    Platform platform;
    CreateSdlPlatform(platform, host);
    host.scanCodes = {0x39, 0xB9};   // the start prompt's key
    DropRun run;
    run.rom = TAVO_TEST_ROM_DIR "/plain16k.rom";
    run.disk = dir.File("game.dsk");
    run.tape = dir.File("game.cas");
    run.host = &host;
    RunHooks hooks;
    hooks.context = &run;
    hooks.romDirectory = TAVO_BINARY_DIR;
    hooks.onFrame = AtFrame;
    std::vector<std::string> arguments = {"tavo", "-sync", "0", "-uperiod", "1", "-sound", "0"};
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    const int status = TavoMain(int(arguments.size()), argv.data(), platform, &hooks);
    const std::string said = testing::internal::GetCapturedStdout();
    platform.Close(platform.context);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(run.frames, 202) << said;
    EXPECT_EQ(run.signature, "TAVO") << "the dropped cartridge runs";
    EXPECT_EQ(run.title, "Tavo - MSX2 - plain16k.rom");
    EXPECT_EQ(run.diskName, run.disk);
    EXPECT_TRUE(run.tapeLoaded);
    EXPECT_EQ(run.tapeNote, "Tape: game.cas, at its start");
    for (const char* line : {"Cartridge A: plain16k.rom (the MSX restarted)\n", "Disk A: game.dsk\n"})
        EXPECT_NE(said.find(line), std::string::npos) << line << said;
}
