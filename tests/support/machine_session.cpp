// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/machine_session.h"

#include <filesystem>
#include <memory>
#include <utility>

#include "app/entry.h"
#include "host/host.h"
#include "machine/machine.h"
#include "platform/headless/headless_platform.h"

namespace {

struct Context {
    MachineRun* run;
    HeadlessHost host;
};

void OnFrame(void* c, Machine& m) {
    auto* ctx = static_cast<Context*>(c);
    MachineRun& run = *ctx->run;
    run.framesRun++;
    ctx->host.clock += 1193182 / uint64_t(m.options.ifreq);
    if (run.atFrame) run.atFrame(m, run.framesRun);
    if (run.framesRun >= run.frames) KeyboardEvent(m, 0x44);   // the quit hot key
}

bool AdjustOptions(void* c, EmuOptions& options) {
    auto* ctx = static_cast<Context*>(c);
    return !ctx->run->adjustOptions || ctx->run->adjustOptions(options);
}

bool BeforeRun(void* c, Machine& m) {
    auto* ctx = static_cast<Context*>(c);
    return !ctx->run->beforeRun || ctx->run->beforeRun(m);
}

bool OnDebugStop(void* c, Machine& m) {
    auto* ctx = static_cast<Context*>(c);
    return ctx->run->atDebugStop && ctx->run->atDebugStop(m);
}

void OnRunEnded(void* c, Machine& m) {
    auto* ctx = static_cast<Context*>(c);
    if (ctx->run->atEnd) ctx->run->atEnd(m);
}

}  // namespace

bool HaveCbiosRoms() {
    return std::filesystem::exists(std::filesystem::path(TAVO_BINARY_DIR) / "msx2.rom");
}

void RunMachineSession(MachineRun& run, const std::function<int(const std::function<int()>&)>& around) {
    auto ctx = std::make_unique<Context>();
    ctx->run = &run;
    InitHeadlessHost(ctx->host);
    if (run.setUpPlatform) run.setUpPlatform(ctx->host.platform);
    ctx->host.scanCodes.assign(run.startKeys.begin(), run.startKeys.end());
    ctx->host.keepAudio = run.keepAudio;
    ctx->host.consoleScripted = !run.console.empty();
    ctx->host.console.assign(run.console.begin(), run.console.end());
    RunHooks hooks;
    hooks.context = ctx.get();
    hooks.romDirectory = run.romDirectory.empty() ? std::string(TAVO_BINARY_DIR) : run.romDirectory;
    hooks.onFrame = OnFrame;
    hooks.onRunEnded = OnRunEnded;
    hooks.adjustOptions = AdjustOptions;
    hooks.beforeRun = BeforeRun;
    hooks.debug = run.debug;
    hooks.onDebugStop = OnDebugStop;
    hooks.sliceEndsOneByOne = run.sliceEndsOneByOne;
    hooks.clockStart = run.clockStart;

    std::vector<std::string> args = {"tavo", "-sync", "0", "-uperiod", "1"};
    args.insert(args.end(), run.arguments.begin(), run.arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    run.status = around([&] { return TavoMain(int(args.size()), argv.data(), ctx->host.platform, &hooks); });
    run.audio = std::move(ctx->host.audio);
}
