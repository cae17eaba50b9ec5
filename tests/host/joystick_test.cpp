// SPDX-License-Identifier: GPL-3.0-or-later
// The PC joystick as an MSX joystick, against a simulated game port.
#include <gtest/gtest.h>

#include <memory>

#include "host/host.h"
#include "machine/machine.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t Rest = 4000;            // counts of the stick at rest
constexpr uint32_t NoAnswer = 10000;
constexpr uint8_t NoButton = 0xFF, First = 0xEF, Second = 0xDF, Both = 0xCF;

struct GamePort {
    uint32_t x = Rest, y = Rest;
    uint8_t buttons = NoButton;
};

void Read(void* context, uint32_t* x, uint32_t* y, uint8_t* buttons) {
    const GamePort& port = *static_cast<GamePort*>(context);
    *x = port.x;
    *y = port.y;
    *buttons = port.buttons;
}

// A machine whose joystick option has become the port index, as after the
// platform start.
class Joystick : public testing::Test {
protected:
    void SetUp() override {
        platform.context = &port;
        platform.ReadGamePort = Read;
        m->platform = &platform;
        m->host.joystickEnabled = true;
    }
    void Start(int portIndex, bool answers = true) {
        if (!answers) port.x = NoAnswer;
        EXPECT_EQ(DetectJoystick(*m), answers);
        m->options.joystick = portIndex;
    }
    uint8_t Frame(uint32_t x, uint32_t y, uint8_t buttons) {
        port = {x, y, buttons};
        ReadJoystick(*m);
        return m->io.JoyState[m->options.joystick];
    }
    GamePort port;
    Platform platform;
    std::unique_ptr<Machine> m = std::make_unique<Machine>();
};

}  // namespace

TEST_F(Joystick, CountsAndButtonsBecomeTheMsxByte) {
    struct Case {
        uint32_t x, y;
        uint8_t buttons;
        int swap;
        uint8_t expected;
    } cases[] = {
        {Rest, Rest, NoButton, 0, 0x7F},
        {Rest * 70 / 100, Rest, NoButton, 0, 0x7B},    // left
        {Rest * 130 / 100, Rest, NoButton, 0, 0x77},   // right
        {Rest * 80 / 100, Rest * 120 / 100, NoButton, 0, 0x7F},   // inside the dead zone
        {Rest * 120 / 100, Rest * 80 / 100, NoButton, 0, 0x7F},
        {Rest, Rest * 70 / 100, NoButton, 0, 0x7E},    // up
        {Rest, Rest * 130 / 100, NoButton, 0, 0x7D},   // down
        {Rest * 3 / 4 - 1, Rest * 5 / 4 + 1, NoButton, 0, 0x79},   // just outside: left, down
        {Rest * 3 / 4, Rest * 5 / 4, NoButton, 0, 0x7F},           // the edges are inside
        {Rest, Rest, First, 0, 0x6F},
        {Rest, Rest, Second, 0, 0x5F},
        {Rest, Rest, First, 1, 0x5F},
        {Rest, Rest, Second, 1, 0x6F},
        {Rest, Rest, Both, 0, 0x4F},
        {Rest, Rest, Both, 1, 0x4F},
        {Rest, Rest, Both, 3, 0x4F},
        {Rest, Rest, First, 2, 0x6F},   // only bit 0 of swapbuttons counts
    };
    Start(0);
    for (const Case& c : cases) {
        m->options.swapbuttons = c.swap;
        EXPECT_EQ(Frame(c.x, c.y, c.buttons), c.expected)
            << c.x << "," << c.y << " buttons " << int(c.buttons) << " swap " << c.swap;
    }
}

TEST_F(Joystick, PortTwoLeavesPortOneAlone) {
    Start(1);
    EXPECT_EQ(Frame(0, Rest, First), 0x6B);
    EXPECT_EQ(m->io.JoyState[0], 0xBF);
}

TEST_F(Joystick, WithoutAJoystickNothingIsWritten) {
    Start(0, false);
    ReadJoystick(*m);
    EXPECT_EQ(m->io.JoyState[0], 0xBF);
    EXPECT_EQ(m->io.JoyState[1], 0xBF);
}

TEST_F(Joystick, WithJoystickSupportOffNothingIsRead) {
    Start(0);
    m->host.joystickEnabled = false;
    EXPECT_EQ(Frame(0, 0, Both), 0xBF);
}

// Unplugged during the run, the stick reads as at rest (not as pushed to
// the right by the timed-out count); plugged in again, it is measured anew.
TEST_F(Joystick, AJoystickUnpluggedReadsAtRestAndIsMeasuredAgainWhenBack) {
    Start(0);
    EXPECT_EQ(Frame(0, Rest, First), 0x6B);
    EXPECT_EQ(Frame(NoAnswer, NoAnswer, NoButton), 0x7F);
    EXPECT_EQ(Frame(Rest, NoAnswer, NoButton), 0x7F);   // the vertical count timed out
    EXPECT_EQ(Frame(8000, 8000, NoButton), 0x7F);       // back, at rest at 8000
    EXPECT_EQ(Frame(8000, 5000, NoButton), 0x7E);       // 5000 is now up
}

TEST_F(Joystick, AJoystickPluggedInAfterTheStartIsTakenUp) {
    Start(0, false);
    EXPECT_EQ(Frame(6000, 6000, NoButton), 0xBF);   // measured at rest, not yet written
    EXPECT_EQ(Frame(9000, 6000, Second), 0x57);
}
