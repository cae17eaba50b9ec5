// The start prompt is visible in the window: tavo on a virtual X display
// (Xvfb), the window read back from the X server and compared with the
// prompt's line drawn in the MSX ROM's character set.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/text_picture.h"
#include "tests/machine/machine_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/machine_run.h"

#ifdef TAVO_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr int TimeoutMs = 20000;

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return "";
}

// The main ROM's character set, where its header's CGTABL points.
std::vector<uint8_t> RomFont() {
    std::ifstream in(std::string(TAVO_BINARY_DIR) + "/msx2.rom", std::ios::binary);
    std::vector<uint8_t> rom((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (rom.size() < 6) return {};
    const size_t base = rom[4] | rom[5] << 8;
    if (base + 2048 > rom.size()) return {};
    return std::vector<uint8_t>(rom.begin() + long(base), rom.begin() + long(base) + 2048);
}

#ifdef TAVO_HAVE_X11
// Whether the window's picture, sampled at the centre of each pixel of the
// 320 x 200 text picture, is lit exactly where the expected picture is.
int Mismatches(Display* x, Window w, const std::vector<uint8_t>& expected, std::string& why) {
    XWindowAttributes a;
    XGetWindowAttributes(x, w, &a);
    XImage* image = XGetImage(x, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image) {
        why = "no image";
        return -1;
    }
    int wrong = 0;
    for (int ty = 0; ty < TextPictureHeight; ty++) {
        for (int tx = 0; tx < TextPictureWidth; tx++) {
            const int px = int((tx + 0.5) * a.width / TextPictureWidth);
            const int py = int((ty + 0.5) * a.height / TextPictureHeight);
            const bool lit = ((XGetPixel(image, px, py) >> 8) & 0xFF) > 128;
            wrong += lit != (expected[size_t(ty) * TextPictureWidth + tx] == TextForeground);
        }
    }
    XDestroyImage(image);
    return wrong;
}

Window FindTavoWindow(Display* x) {
    Window root, parent, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; i++) {
        XWindowAttributes a;
        if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable && a.width >= 320)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}
#endif

}  // namespace

TEST(WindowPrompt, AScreenshotOfTheWindowShowsThePrompt) {
#ifndef TAVO_HAVE_X11
    GTEST_SKIP() << "built without X11";
#else
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    const std::vector<uint8_t> font = RomFont();
    ASSERT_EQ(font.size(), 2048u);
    std::vector<uint8_t> expected(TextPictureWidth * TextPictureHeight);
    DrawTextPicture(expected.data(), "Press any key to start, Esc to cancel", font.data());

    machine_test::ScratchDir dir;
    const std::string tmp = dir.File("tmp");
    fs::create_directories(tmp);
    const std::string display = ":" + std::to_string(100 + getpid() % 800);
    Child server = StartChild(dir.path.string(), tmp, dir.File("xvfb.txt"), [&] {
        execl(xvfb.c_str(), "Xvfb", display.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
              static_cast<char*>(nullptr));
        return 127;
    });
    Display* x = nullptr;
    for (int waited = 0; !x && waited < TimeoutMs; waited += 50) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        x = XOpenDisplay(display.c_str());
    }
    if (!x) {
        kill(server.pid, SIGKILL);
        WaitForExit(server, TimeoutMs);
        GTEST_SKIP() << "Xvfb did not start: " << OutputOf(server);
    }

    Child tavo = StartChild(dir.path.string(), tmp, dir.File("tavo.txt"), [&] {
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The display's GL driver is unloaded before the leak check runs, so
        // its leaks cannot be told from ours by library name; the headless
        // runs keep the leak check for our own code.
        if (const char* asan = std::getenv("ASAN_OPTIONS"))
            setenv("ASAN_OPTIONS", (std::string(asan) + ":detect_leaks=0").c_str(), 1);
        execl(TAVO_BINARY_DIR "/tavo", "tavo", static_cast<char*>(nullptr));
        return 127;
    });
    EXPECT_TRUE(WaitForOutput(tavo, "any other key to start", TimeoutMs)) << OutputOf(tavo);
    int wrong = -1;
    std::string why = "no window";
    for (int waited = 0; wrong != 0 && waited < TimeoutMs; waited += 100) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (Window w = FindTavoWindow(x)) wrong = Mismatches(x, w, expected, why);
    }
    EXPECT_EQ(wrong, 0) << why;
    XCloseDisplay(x);

    kill(tavo.pid, SIGTERM);
    EXPECT_EQ(WaitForExit(tavo, TimeoutMs), 0) << OutputOf(tavo);
    kill(server.pid, SIGTERM);
    WaitForExit(server, TimeoutMs);
#endif
}
