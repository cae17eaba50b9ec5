// The window says where the menu is while it waits in the terminal. SDL's
// dummy video driver gives a window without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "host/host.h"
#include "machine/machine.h"
#include "platform/sdl/sdl_host.h"

namespace {

// The menu's console: records the window title, then answers "b".
struct TitleWatch {
    SdlHost* host = nullptr;
    std::string titleWhileReading;
    const char* answer = "b\n";
};
TitleWatch* watch = nullptr;

int AnswerBack(void*) {
    if (watch->titleWhileReading.empty())
        watch->titleWhileReading = SDL_GetWindowTitle(watch->host->display.window);
    return *watch->answer ? *watch->answer++ : -1;
}

}  // namespace

TEST(SdlWindow, TheTitleSaysTheMenuWaitsInTheTerminal) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    static SdlHost host;
    Platform platform;
    CreateSdlPlatform(platform, host);
    if (!platform.Open(platform.context)) GTEST_SKIP() << "SDL has no dummy video driver here";
    TitleWatch seen;
    seen.host = &host;
    watch = &seen;
    platform.ConsoleGetChar = AnswerBack;

    auto m = std::make_unique<Machine>();
    m->options.verbose = 0;
    m->platform = &platform;
    m->host.MenuRequest = 1;
    testing::internal::CaptureStderr();
    HostFrameEvents(*m);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(seen.titleWhileReading, "Tavo - menu waiting in the terminal");
    EXPECT_STREQ(SDL_GetWindowTitle(host.display.window), "Tavo");
    EXPECT_EQ(m->host.MenuActive, 0);
    EXPECT_EQ(m->host.MenuRequest, 0);
    platform.Close(platform.context);
    watch = nullptr;
}
