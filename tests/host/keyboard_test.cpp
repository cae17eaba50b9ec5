#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/host.h"
#include "machine/machine.h"

namespace {

std::unique_ptr<Machine> NewMachine() {
    return std::make_unique<Machine>();
}

void Feed(Machine& m, std::initializer_list<uint8_t> codes) {
    for (uint8_t c : codes) KeyboardEvent(m, c);
}

}  // namespace

TEST(Keyboard, KeysPressAndReleaseMatrixBits) {
    struct Case {
        const char* what;
        std::vector<uint8_t> codes;
        int row;
        uint8_t expected;
    } cases[] = {
        {"A and S held", {0x1E, 0x1F}, 2, 0xBF},
        {"A and S held (row 5)", {0x1E, 0x1F}, 5, 0xFE},
        {"A released, S held", {0x1E, 0x1F, 0x9E}, 2, 0xFF},
        {"S still held", {0x1E, 0x1F, 0x9E}, 5, 0xFE},
        {"up arrow", {0xE0, 0x48}, 8, 0xDF},
        {"keypad 8 acts as up", {0x48}, 8, 0xDF},
        {"keypad 5 acts as down", {0x4C}, 8, 0xBF},
        {"right Ctrl press changes nothing", {0xE0, 0x1D}, 6, 0xFF},
        {"left Ctrl", {0x1D}, 6, 0xFD},
        {"right Ctrl release sets CTRL while left Ctrl is held", {0x1D, 0xE0, 0x1D, 0xE0, 0x9D}, 6, 0xFF},
        {"Pause key presses and releases CTRL", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, 6, 0xFF},
        {"Pause key leaves row 2 released", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, 2, 0xFF},
        {"right Ctrl + 3 types nothing", {0xE0, 0x1D, 0x04}, 0, 0xFF},
        {"F1 is an MSX key", {0x3B}, 6, 0xDF},
        {"F10 is a hot key, not a key", {0x44}, 7, 0xFF},
        {"Enter", {0x1C}, 7, 0x7F},
    };
    for (const Case& c : cases) {
        auto m = NewMachine();
        for (uint8_t code : c.codes) KeyboardEvent(*m, code);
        EXPECT_EQ(m->io.KeyMatrix[c.row], c.expected) << c.what;
    }
}

TEST(Keyboard, PauseAndQuitHotKeys) {
    auto m = NewMachine();
    Feed(*m, {0x43, 0xC3});
    EXPECT_EQ(m->host.PauseFlag, 1);
    Feed(*m, {0xAA});   // a release does not resume
    EXPECT_EQ(m->host.PauseFlag, 1);
    Feed(*m, {0x2A});   // any press does, Shift included
    EXPECT_EQ(m->host.PauseFlag, 0);

    Feed(*m, {0x43, 0xC3});
    EXPECT_EQ(m->host.PauseFlag, 1);
    Feed(*m, {0x44});   // F10 while paused ends both
    EXPECT_EQ(m->host.PauseFlag, 0);
    EXPECT_EQ(m->cpu.RunFlag, 0);

    auto menu = NewMachine();
    Feed(*menu, {0xE0, 0x1D, 0x43});
    EXPECT_EQ(menu->host.MenuRequest, 1);
    EXPECT_EQ(menu->host.PauseFlag, 0);

    auto shot = NewMachine();
    Feed(*shot, {0x42});
    EXPECT_EQ(shot->host.ScreenshotRequest, 1);
    Feed(*shot, {0x40});
    EXPECT_EQ(shot->host.DumpVdpRegs, 1);
    Feed(*shot, {0xC0});
    EXPECT_EQ(shot->host.DumpVdpRegs, 0);
}

TEST(Keyboard, MenuTakesEveryByte) {
    auto m = NewMachine();
    m->host.MenuActive = 1;
    EXPECT_TRUE(KeyboardEvent(*m, 0x1E));
    EXPECT_TRUE(KeyboardEvent(*m, 0x44));
    EXPECT_EQ(m->io.KeyMatrix[2], 0xFF);
    EXPECT_EQ(m->cpu.RunFlag, 1);
    EXPECT_EQ(m->host.KeyState[0x1E], 1);   // still tracked
}

TEST(Keyboard, RightCtrlAndADigitSelectADiskOfDriveA) {
    struct Case {
        uint8_t digitCode;
        long long offset;
    } cases[] = {{0x02, 0}, {0x04, 2 * 737280LL}, {0x0B, 9 * 737280LL}};
    for (const Case& c : cases) {
        auto m = NewMachine();
        m->storage.drives[0].DiskChangeState = 1;
        Feed(*m, {0xE0, 0x1D, c.digitCode, uint8_t(c.digitCode | 0x80), 0xE0, 0x9D});
        EXPECT_EQ(m->storage.drives[0].DiskOffset, c.offset);
        EXPECT_EQ(m->storage.drives[0].DiskChangeState, -1) << "the next DSKCHG sees a change";
        EXPECT_EQ(m->io.KeyMatrix[0], 0xFF);
    }
}
