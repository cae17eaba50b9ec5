// The SDL window's title (machine, cartridge, pause, the menu waiting in the
// terminal) and the events it serves. SDL's dummy video driver gives a window
// without a display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "app/window_text.h"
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

// A machine on the SDL host, its menu requested.
class SdlWindow : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        host = std::make_unique<SdlHost>();
        CreateSdlPlatform(platform, *host);
        if (!platform.Open(platform.context)) GTEST_SKIP() << "SDL has no dummy video driver";
        m->options.verbose = 0;
        m->platform = &platform;
        m->host.MenuRequest = 1;
    }
    void TearDown() override {
        if (platform.Close) platform.Close(platform.context);
    }
    // One frame's host events, the menu's text kept off the test's output.
    void Frame() {
        testing::internal::CaptureStderr();
        HostFrameEvents(*m);
        testing::internal::GetCapturedStderr();
    }
    std::unique_ptr<SdlHost> host;
    Platform platform;
    std::unique_ptr<Machine> m = std::make_unique<Machine>();
};

}  // namespace

TEST_F(SdlWindow, TheTitleSaysTheMenuWaitsInTheTerminal) {
    TitleWatch seen;
    seen.host = host.get();
    watch = &seen;
    platform.ConsoleGetChar = AnswerBack;
    Frame();
    watch = nullptr;
    EXPECT_EQ(seen.titleWhileReading, "Tavo - menu waiting in the terminal");
    EXPECT_STREQ(SDL_GetWindowTitle(host->display.window), "Tavo");
    EXPECT_EQ(m->host.MenuActive, 0);
    EXPECT_EQ(m->host.MenuRequest, 0);
}

// While the menu waits with nothing typed in the terminal, the window's key
// releases still reach the key state, and closing the window leaves the menu
// and then ends the run.
TEST_F(SdlWindow, ClosingTheWindowDuringTheMenuQuitsAfterIt) {
    int console[2];
    ASSERT_EQ(pipe(console), 0);   // a terminal where nobody types
    int savedInput = dup(STDIN_FILENO);
    dup2(console[0], STDIN_FILENO);
    for (uint8_t code : {0xE0, 0x1D}) KeyboardEvent(*m, code);   // Right Ctrl held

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
    Frame();
    window.join();
    dup2(savedInput, STDIN_FILENO);
    for (int fd : {savedInput, console[0], console[1]}) close(fd);

    EXPECT_EQ(m->host.KeyState[0x9D], 0) << "Right Ctrl was released during the menu";
    EXPECT_EQ(m->io.KeyMatrix[6], 0xFF);
    EXPECT_EQ(m->cpu.RunFlag, 1);
    Frame();
    EXPECT_EQ(m->cpu.RunFlag, 0);
}

// The title names the machine and the cartridge, and says Paused while the
// pause waits for a key.
TEST_F(SdlWindow, TheTitleNamesTheMachineAndCartridgeAndThePause) {
    m->host.MenuRequest = 0;
    m->options.model = 2;
    m->options.cartAGiven = "games/game.rom";
    ShowWindowTitle(*m);
    EXPECT_STREQ(SDL_GetWindowTitle(host->display.window), "Tavo \u2014 MSX2+ \u2014 game.rom");

    static std::string titleWhilePaused;
    titleWhilePaused.clear();
    static SdlHost* window = host.get();
    window = host.get();
    platform.WaitForInput = [](void*, int) {
        titleWhilePaused = SDL_GetWindowTitle(window->display.window);
        SDL_Event press{};
        press.type = SDL_KEYDOWN;
        press.key.keysym.scancode = SDL_SCANCODE_A;
        SDL_PushEvent(&press);
    };
    m->host.PauseFlag = 1;
    Frame();
    EXPECT_EQ(titleWhilePaused, "Tavo \u2014 MSX2+ \u2014 game.rom \u2014 Paused");
    EXPECT_STREQ(SDL_GetWindowTitle(host->display.window), "Tavo \u2014 MSX2+ \u2014 game.rom");
    EXPECT_EQ(m->host.PauseFlag, 0);
}

// A file dropped on the window is refused with a line on the terminal.
TEST_F(SdlWindow, ADroppedFileIsRefusedPolitely) {
    m->host.MenuRequest = 0;
    SDL_Event drop{};
    drop.type = SDL_DROPFILE;
    drop.drop.file = SDL_strdup("other.rom");
    SDL_PushEvent(&drop);
    testing::internal::CaptureStdout();
    Frame();
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("other.rom was dropped on the window: cartridges are given on the command line"),
              std::string::npos) << said;
    EXPECT_EQ(m->cpu.RunFlag, 1);
}
