// SPDX-License-Identifier: GPL-3.0-or-later
// The delay from a key press to the picture in tavo's window, on the X
// display in DISPLAY (bench/window_latency.sh starts Xvfb and tavo with the
// latency probe cartridge, whose whole screen is white while a key is down).
// Each trial sends a key press through the XTEST extension (as xdotool
// does), taking the monotonic time just before, then reads the middle of
// the window back from the X server until it is white; then the key is
// released, the picture waits for black, and a random pause puts the next
// press at another point of the frame.
//
//   window_latency WINDOW [trials]
//
// WINDOW is the X id of tavo's window (xdotool search finds it).
//
// Prints every delay, then min, mean, median, 90th percentile and max in ms.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr double StartTimeoutMs = 30000;   // the machine's start
constexpr double StableBlackMs = 500;      // the probe shows black this long before the first trial
constexpr double TrialTimeoutMs = 1000;
constexpr int PollMicroseconds = 200;
constexpr int PauseMinMs = 40, PauseMaxMs = 140;
constexpr int Patch = 4;                   // the square read back from the middle, in pixels
constexpr int Light = 200, Dark = 60;      // a channel above Light is white, all below Dark black

double NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

void Sleep(int microseconds) {
    timespec t{0, long(microseconds) * 1000};
    nanosleep(&t, nullptr);
}

enum class Shade { White, Black, Other, Unreadable };

Shade MiddleShade(Display* x, Window w, int width, int height) {
    XImage* image = XGetImage(x, w, width / 2 - Patch / 2, height / 2 - Patch / 2, Patch, Patch, AllPlanes, ZPixmap);
    if (!image) return Shade::Unreadable;
    int white = 0, black = 0;
    for (int y = 0; y < Patch; y++)
        for (int px = 0; px < Patch; px++) {
            const unsigned long p = XGetPixel(image, px, y);
            const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
            if (r > Light && g > Light && b > Light) white++;
            else if (r < Dark && g < Dark && b < Dark) black++;
        }
    XDestroyImage(image);
    if (white == Patch * Patch) return Shade::White;
    if (black == Patch * Patch) return Shade::Black;
    return Shade::Other;
}

// Milliseconds until the middle shows the shade, or a negative number after
// the timeout.
double WaitForShade(Display* x, Window w, int width, int height, Shade wanted, double since, double timeoutMs) {
    for (;;) {
        const Shade s = MiddleShade(x, w, width, height);
        const double now = NowMs();
        if (s == wanted) return now - since;
        if (now - since > timeoutMs) return -1;
        Sleep(PollMicroseconds);
    }
}

void Key(Display* x, KeyCode code, bool down) {
    XTestFakeKeyEvent(x, code, down ? True : False, CurrentTime);
    XFlush(x);
}

double Percentile(const std::vector<double>& sorted, double p) {
    const double at = p * double(sorted.size() - 1);
    const size_t i = size_t(at);
    if (i + 1 >= sorted.size()) return sorted.back();
    return sorted[i] + (at - double(i)) * (sorted[i + 1] - sorted[i]);
}

}  // namespace

int main(int argc, char** argv) {
    const Window w = argc > 1 ? Window(std::strtoul(argv[1], nullptr, 0)) : 0;
    const int trials = argc > 2 ? std::atoi(argv[2]) : 50;
    if (w == 0 || trials <= 0) {
        std::printf("usage: window_latency WINDOW [trials]\n");
        return 1;
    }
    Display* x = XOpenDisplay(nullptr);
    if (!x) {
        std::printf("Cannot open the X display (DISPLAY)\n");
        return 1;
    }
    int event, error, major, minor;
    if (!XTestQueryExtension(x, &event, &error, &major, &minor)) {
        std::printf("The X server has no XTEST extension\n");
        return 1;
    }
    XWindowAttributes a;
    if (!XGetWindowAttributes(x, w, &a)) {
        std::printf("No window %lu on the display\n", w);
        return 1;
    }
    XSetInputFocus(x, w, RevertToParent, CurrentTime);
    const KeyCode space = XKeysymToKeycode(x, XK_space);

    // The start prompt takes the first key; the probe then shows black.
    Sleep(500000);
    Key(x, space, true);
    Key(x, space, false);
    double blackSince = -1;
    const double bootStart = NowMs();
    while (blackSince < 0 || NowMs() - blackSince < StableBlackMs) {
        if (NowMs() - bootStart > StartTimeoutMs) {
            std::printf("The probe did not show black: is latency_probe.rom running?\n");
            return 1;
        }
        const bool black = MiddleShade(x, w, a.width, a.height) == Shade::Black;
        if (!black) blackSince = -1;
        else if (blackSince < 0) blackSince = NowMs();
        Sleep(5000);
    }

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pause(PauseMinMs, PauseMaxMs);
    std::vector<double> delays;
    int missed = 0;
    for (int i = 0; i < trials; i++) {
        const double pressed = NowMs();
        Key(x, space, true);
        const double delay = WaitForShade(x, w, a.width, a.height, Shade::White, pressed, TrialTimeoutMs);
        Key(x, space, false);
        if (delay < 0) missed++;
        else delays.push_back(delay);
        std::printf("%s%.1f", i ? " " : "", delay);
        std::fflush(stdout);
        WaitForShade(x, w, a.width, a.height, Shade::Black, NowMs(), TrialTimeoutMs);
        Sleep(pause(random) * 1000);
    }
    std::printf("\n");
    XCloseDisplay(x);
    if (delays.empty()) {
        std::printf("No press reached the picture\n");
        return 1;
    }
    std::vector<double> sorted = delays;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double d : sorted) sum += d;
    std::printf("trials %d, missed %d: min %.1f ms, mean %.1f ms, median %.1f ms, p90 %.1f ms, max %.1f ms\n",
                trials, missed, sorted.front(), sum / double(sorted.size()), Percentile(sorted, 0.5),
                Percentile(sorted, 0.9), sorted.back());
    return missed ? 1 : 0;
}
