// tavo-headless: the emulator without window or audio device, for tests, CI
// and automation. It takes every tavo option plus its own long options.
#include <cstdio>
#include <ctime>
#include <vector>

#include "app/entry.h"
#include "host/host.h"
#include "machine/machine.h"
#include "platform/headless/automation.h"
#include "platform/headless/headless_platform.h"
#include "video/screen.h"
#include "video/screenshot.h"
#include "video/vdp.h"

namespace {

constexpr uint64_t ClockRate = 1193182;
constexpr uint8_t QuitKey = 0x44;   // F10
// The machine's clock starts at 1 January 2000 and runs with emulated time,
// so that a run never depends on when it was made.
constexpr time_t ClockEpoch = 946684800;

struct Runner {
    Automation automation;
    HeadlessHost host;
    uint32_t frame = 0;
    KeyScriptRun keys;
};

// Emulated time drives the host clock and the machine's real-time clock.
void AdvanceClock(Runner& r, Machine& m) {
    r.host.clock += ClockRate / uint64_t(m.options.ifreq);
    m.clock.TimeOverride = ClockEpoch + time_t(r.frame / uint32_t(m.options.ifreq));
}

// Sound output is paced by emulated time: what the sound side did not
// deliver by the end of a frame is silence.
void PadAudio(Runner& r, const Machine& m) {
    if (!r.host.keepAudio) return;
    size_t due = size_t(uint64_t(r.frame) * uint64_t(r.host.platform.sampleRate) /
                        uint64_t(m.options.ifreq)) * 2;
    if (r.host.audio.size() < due) r.host.audio.resize(due, 0);
}

void OnFrame(void* context, Machine& m) {
    Runner& r = *static_cast<Runner*>(context);
    r.frame++;
    AdvanceClock(r, m);
    PadAudio(r, m);
    StepKeyScript(r.automation.keys, r.keys, m, r.frame);
    if (r.automation.frames >= 0 && r.frame >= uint32_t(r.automation.frames))
        KeyboardEvent(m, QuitKey);
}

void OnRunEnded(void* context, Machine& m) {
    Runner& r = *static_cast<Runner*>(context);
    if (!r.automation.screenshot.empty()) {
        // The last frame is drawn whatever the frame skipping decided.
        RefreshScreen(m, 0, LastDisplayLine(m));
        if (SaveScreenshot(m, r.automation.screenshot.c_str()) != 0)
            std::printf("Cannot write %s\n", r.automation.screenshot.c_str());
    }
    if (!r.automation.wav.empty() &&
        !WriteWav(r.automation.wav, r.host.audio, r.host.platform.sampleRate))
        std::printf("Cannot write %s\n", r.automation.wav.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    static Runner runner;
    if (!ParseAutomation(argc, argv, runner.automation)) return 1;
    InitHeadlessHost(runner.host);
    runner.host.keepAudio = !runner.automation.wav.empty();
    // The start prompt is answered at once.
    runner.host.scanCodes = {0x39, 0xB9};

    RunHooks hooks;
    hooks.context = &runner;
    hooks.romDirectory = runner.automation.romDirectory;
    hooks.onFrame = OnFrame;
    hooks.onRunEnded = OnRunEnded;

    std::vector<char*> args;
    for (std::string& a : runner.automation.tavoArguments) args.push_back(a.data());
    args.push_back(nullptr);
    return TavoMain(int(args.size()) - 1, args.data(), runner.host.platform, &hooks);
}
