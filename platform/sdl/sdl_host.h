// The SDL host: one record that every SDL operation of the Platform receives
// as its context: the window, the keyboard as set 1 scan codes, the audio
// device, the clock and the first game controller.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <deque>

#include "platform/platform.h"
#include "platform/sdl/sdl_display.h"

struct SdlHost {
    SdlDisplay display;
    bool open = false;
    std::deque<uint8_t> scanCodes;
    bool menuWaiting = false;       // the built-in menu waits in the terminal
    bool quitAfterMenu = false;     // the window was closed meanwhile
    SDL_AudioDeviceID audio = 0;
    int sampleRate = 44100;
    SDL_GameController* controller = nullptr;
    uint64_t counterFrequency = 1;
};

// Fills the platform's operations with host as context. Nothing of SDL starts
// before the platform is opened, so option errors and the help page need no
// display.
void CreateSdlPlatform(Platform& platform, SdlHost& host);
