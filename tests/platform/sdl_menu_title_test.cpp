// The window says where the menu is while it waits in the terminal. SDL's
// dummy video driver gives a window without a display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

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

// While the menu waits with nothing typed in the terminal, the window's key
// releases still reach the key state, and closing the window leaves the menu
// and then ends the run.
TEST(SdlWindow, ClosingTheWindowDuringTheMenuQuitsAfterIt) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    static SdlHost host;
    Platform platform;
    CreateSdlPlatform(platform, host);
    if (!platform.Open(platform.context)) GTEST_SKIP() << "SDL has no dummy video driver here";
    int console[2];
    ASSERT_EQ(pipe(console), 0);   // a terminal where nobody types
    int savedInput = dup(STDIN_FILENO);
    dup2(console[0], STDIN_FILENO);

    auto m = std::make_unique<Machine>();
    m->options.verbose = 0;
    m->platform = &platform;
    for (uint8_t code : {0xE0, 0x1D, 0x43}) KeyboardEvent(*m, code);   // Right Ctrl + F9
    // The window's events arrive while the menu waits.
    std::thread window([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        SDL_Event release{};
        release.type = SDL_KEYUP;
        release.key.keysym.scancode = SDL_SCANCODE_RCTRL;
        SDL_PushEvent(&release);
        SDL_Event close{};
        close.type = SDL_QUIT;
        SDL_PushEvent(&close);
    });
    testing::internal::CaptureStderr();
    HostFrameEvents(*m);
    testing::internal::GetCapturedStderr();
    window.join();
    EXPECT_EQ(m->host.KeyState[0x9D], 0) << "Right Ctrl was released during the menu";
    EXPECT_EQ(m->io.KeyMatrix[6], 0xFF);
    EXPECT_EQ(m->cpu.RunFlag, 1);
    HostFrameEvents(*m);
    EXPECT_EQ(m->cpu.RunFlag, 0);

    dup2(savedInput, STDIN_FILENO);
    ::close(savedInput);
    ::close(console[0]);
    ::close(console[1]);
    platform.Close(platform.context);
}
