// SPDX-License-Identifier: GPL-3.0-or-later
// tavo: the emulator in an SDL window.
#include "app/entry.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_host.h"

int main(int argc, char** argv) {
    static SdlHost host;
    Platform platform;
    CreateSdlPlatform(platform, host);
    int status = TavoMain(argc, argv, platform);
    if (platform.Close) platform.Close(platform.context);
    return status;
}
