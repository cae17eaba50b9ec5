// SPDX-License-Identifier: GPL-3.0-or-later
// The game port on SDL, with SDL's virtual joystick standing in for a
// controller plugged in and out during the run.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sdl/sdl_game_port.h"

namespace {

constexpr uint32_t NoAnswer = 10000;

struct Reading {
    uint32_t x = 0, y = 0;
    uint8_t buttons = 0;
};

Reading Read(SdlGamePort& port) {
    Reading r;
    SDL_Event event;
    while (SDL_PollEvent(&event)) GamePortHandleEvent(port, event);
    GamePortRead(port, &r.x, &r.y, &r.buttons);
    return r;
}

}  // namespace

TEST(SdlGamePort, AxisPositionsBecomeCountsBelowTheTimeout) {
    EXPECT_EQ(GamePortCount(-32768), 0u);
    EXPECT_EQ(GamePortCount(0), 4999u);
    EXPECT_EQ(GamePortCount(32767), 9999u);
}

TEST(SdlGamePort, AControllerIsTakenUpWhenPluggedInAndLetGoWhenUnplugged) {
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    if (SDL_Init(SDL_INIT_EVENTS) != 0) GTEST_SKIP() << SDL_GetError();
    SdlGamePort port;
    GamePortOpen(port);
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) GTEST_SKIP() << "no SDL joystick support";
    EXPECT_EQ(Read(port).x, NoAnswer) << "nothing plugged in";

    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    Read(port);   // taken up; it answers from the next read on
    Reading rest = Read(port);
    EXPECT_EQ(rest.x, 4999u);
    EXPECT_EQ(rest.y, 4999u);
    EXPECT_EQ(rest.buttons, 0xFF);

    ASSERT_NE(port.joystick, nullptr);
    SDL_JoystickSetVirtualAxis(port.joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualButton(port.joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(port.joystick, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
    Reading moved = Read(port);
    EXPECT_EQ(moved.x, 0u);
    EXPECT_EQ(moved.y, 9999u) << "the d-pad counts as the stick";
    EXPECT_EQ(moved.buttons, 0xEF);

    SDL_JoystickDetachVirtual(index);
    Reading gone = Read(port);
    EXPECT_EQ(gone.x, NoAnswer);
    EXPECT_EQ(port.joystick, nullptr);
    GamePortClose(port);
    SDL_Quit();
}
