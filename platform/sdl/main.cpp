// SPDX-License-Identifier: GPL-3.0-or-later
// tavo: the emulator in an SDL window. "tavo --dap PORT" serves an editor as
// a debug adapter on 127.0.0.1:PORT, the launch request's machine in the
// window.
#include <cstdio>
#include <cstring>

#include "app/entry.h"
#include "platform/dap_runner.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_host.h"

int main(int argc, char** argv) {
    static SdlHost host;
    Platform platform;
    CreateSdlPlatform(platform, host);
    int status;
    if (argc > 1 && std::strcmp(argv[1], "--dap") == 0) {
        if (argc != 3) {
            std::fprintf(stderr, "Use: tavo --dap PORT (the machine and its options come with the launch request)\n");
            status = ExitCannotStart;
        } else {
            DapHost dap;
            dap.leadingArguments = {argv[0]};
            dap.standardStreams = false;
            status = RunDebugAdapter(argv[2], platform, dap);
        }
    } else {
        status = TavoMain(argc, argv, platform);
    }
    if (platform.Close) platform.Close(platform.context);
    return status;
}
