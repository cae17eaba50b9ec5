#include <gtest/gtest.h>

#include <memory>

#include "machine/machine.h"
#include "storage/bios_trap.h"

TEST(BiosTrap, DispatchesOnTheTrappedEntry) {
    struct Case {
        uint16_t entry;
        uint16_t af;         // after the trap, from AF = 0000h
        const char* output;
    } cases[] = {
        {0x00E1, 0x0001, ""},        // tape: carry set
        {0x00F3, 0x0001, ""},
        {0x4010, 0x0201, ""},        // disk: not ready
        {0x401C, 0x0201, ""},
        {0x401F, 0x0000, ""},        // drive off: nothing to do
        {0x1234, 0x0000, "Unknown BIOS trap called at PC=1234h\n"},
    };
    for (const Case& c : cases) {
        auto m = std::make_unique<Machine>();
        m->options.verbose = 0;   // the unknown trap is reported all the same
        Z80Cpu cpu{};
        cpu.PC.w = uint16_t(c.entry + 2);
        testing::internal::CaptureStdout();
        BiosTrap(*m, cpu);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        EXPECT_EQ(cpu.AF.w, c.af) << std::hex << c.entry;
        EXPECT_EQ(cpu.PC.w, c.entry + 2);
    }
}
