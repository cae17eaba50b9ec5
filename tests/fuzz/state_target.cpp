// SPDX-License-Identifier: GPL-3.0-or-later
// Saved states as the outside world could hand them to the program: a whole
// state file (format, compression, checksum), or the machine's own state with
// bytes changed behind the checksum, so that every field's check is reached.
// A refused state must leave the machine exactly as it was; a loaded one must
// run on.
#include "machine/machine.h"
#include "state/machine_state.h"
#include "state/state_file.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_targets.h"
#include "tests/support/machine_session.h"

namespace {

constexpr int LoadFrame = 2;
constexpr int Frames = 6;

// First byte even: the rest is a state file. Odd: the rest is a list of
// changes, three bytes of offset and one of value each, made to the payload
// the machine saves of itself. Its bits 1-3 pick the sound: the chips, or
// one of the PC cards, whose fields a state holds too.
constexpr const char* Sounds[8] = {"6", "1", "2", "3", "4", "5", "0", "6"};
bool TryLoad(Machine& m, FuzzInput& in, const uint8_t mode) {
    std::vector<uint8_t> payload;
    std::string error;
    if (mode % 2 == 0) {
        const std::vector<uint8_t> file = in.Rest();
        if (!UnpackState(file.data(), file.size(), payload, error)) return false;
    } else {
        payload = SaveMachineState(m);
        while (!in.Empty()) {
            const uint32_t offset = uint32_t(in.Byte()) | uint32_t(in.Byte()) << 8 | uint32_t(in.Byte()) << 16;
            payload[offset % payload.size()] = in.Byte();
        }
    }
    return LoadMachineState(m, payload.data(), payload.size(), error);
}

}  // namespace

bool FuzzState(const uint8_t* data, size_t size) {
    ClearFuzzScratch();
    FuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    bool untouched = true;
    MachineRun run;
    run.arguments = {"-msx2", "-sound", Sounds[mode >> 1 & 7], "-diska", ScratchFile("a.dsk"), "-tape",
                     ScratchFile("t.cas")};
    run.frames = Frames;
    run.atFrame = [&](Machine& m, int frame) {
        if (frame != LoadFrame) return;
        const std::vector<uint8_t> before = SaveMachineState(m);
        if (!TryLoad(m, in, mode)) untouched = SaveMachineState(m) == before;
    };
    if (!HaveCbiosRoms()) return true;
    Quietly([&] { RunMachineSession(run, [](const std::function<int()>& main) { return main(); }); });
    return untouched && run.framesRun == Frames;
}
