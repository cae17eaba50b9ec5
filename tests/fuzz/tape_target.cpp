// Tape images worked on by a sequence of the seven BIOS cassette calls from
// the input.
#include "cpu/z80.h"
#include "machine/machine.h"
#include "storage/bios_trap.h"
#include "storage/storage.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_targets.h"

namespace {

constexpr uint16_t TapeEntries[] = {0x00E1, 0x00E4, 0x00E7, 0x00EA, 0x00ED, 0x00F0, 0x00F3};
constexpr uint16_t Tapoon = 0x00EA, Tapout = 0x00ED;

}  // namespace

bool FuzzTape(const uint8_t* data, size_t size) {
    ClearFuzzScratch();
    FuzzInput in(data, size);
    const int calls = in.Byte();
    const std::vector<uint8_t> ops = in.Take(size_t(calls) * 2);
    const std::vector<uint8_t> tape = in.Rest();
    const std::string name = ScratchFile("tape.cas");
    WriteBytes(name, tape);

    BareMachine bare;
    Machine& m = bare.m;
    bool wrote = false;
    Quietly([&] {
        if (!OpenTapeImage(m, name.c_str())) return;
        for (size_t i = 0; i + 2 <= ops.size(); i += 2) {
            const uint16_t entry = TapeEntries[ops[i] % 7];
            wrote = wrote || entry == Tapoon || entry == Tapout;
            Z80Cpu cpu{};
            cpu.PC.w = uint16_t(entry + 2);   // behind the ED FE of the patch
            cpu.AF.w = uint16_t(ops[i + 1] << 8 | (ops[i] >> 7));
            BiosTrap(m, cpu);
        }
        CloseTapeImage(m);
    });
    // Reading never changes the user's tape.
    return wrote || ReadBytes(name) == tape;
}
