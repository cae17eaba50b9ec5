// The SDL host: one record that every SDL operation of the Platform receives
// as its context. The keyboard and audio parts add their own members.
#pragma once
#include "platform/platform.h"
#include "platform/sdl/sdl_display.h"

struct SdlHost {
    SdlDisplay display;
};

// Initialises SDL video, opens the window and fills the display operations of
// the platform (PresentFrame, DisplayCanShow) with host as context. False
// when SDL gives no window (the message is printed).
bool CreateSdlPlatform(Platform& platform, SdlHost& host);
void DestroySdlPlatform(SdlHost& host);
