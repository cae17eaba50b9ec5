// SPDX-License-Identifier: GPL-3.0-or-later
// Runs tavo in this process on the SDL host, the start prompt answered at
// once: for the benchmarks of paced runs.
#pragma once
#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_host.h"

// args are the options and files after the program name.
inline void RunTavoOnSdl(SdlHost& host, const std::vector<std::string>& args, RunHooks& hooks) {
    host = SdlHost{};
    Platform platform;
    CreateSdlPlatform(platform, host);
    host.scanCodes = {0x39, 0xB9};
    hooks.romDirectory = TAVO_BINARY_DIR;
    std::vector<std::string> line = {"tavo"};
    line.insert(line.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : line) argv.push_back(a.data());
    argv.push_back(nullptr);
    TavoMain(int(line.size()), argv.data(), platform, &hooks);
    if (platform.Close) platform.Close(platform.context);
}
