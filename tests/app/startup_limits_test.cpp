// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>

#include "app/startup.h"
#include "machine/machine.h"

TEST(Startup, TickPeriodFromSpeedAndFrameRate) {
    struct Case { int speed, rate, expected; } cases[] = {
        {100, 50, 77}, {100, 60, 64}, {1000, 50, 763}, {600, 50, 458}, {10, 50, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeTickPeriod(c.speed, c.rate), c.expected) << c.speed << "% " << c.rate << " Hz";
}

TEST(Startup, MachineOptionsAreLimited) {
    struct Case {
        int model, ram, vram, cpuspeed, linedelay;
        int model2, ram2, vram2, cpuspeed2, linedelay2;
    } cases[] = {
        {1, 6, 2, 100, 3, /* -> */ 1, 8, 8, 100, 3},
        {0, 6, 3, 5, -1, /* -> */ 0, 6, 3, 10, 0},
        {0, 2, 17, 2000, 300, /* -> */ 0, 4, 2, 1000, 212},
        {7, 256, 16, 100, 212, /* -> */ 2, 256, 16, 100, 212},
        {2, 257, 4, 100, 0, /* -> */ 2, 8, 4, 100, 0},
    };
    for (const Case& c : cases) {
        auto m = std::make_unique<Machine>();
        EmuOptions& o = m->options;
        o.model = uint8_t(c.model);
        o.ram = c.ram;
        o.vram = c.vram;
        o.cpuspeed = c.cpuspeed;
        o.linedelay = c.linedelay;
        LimitMachineOptions(*m);
        EXPECT_EQ(o.model, c.model2);
        EXPECT_EQ(o.ram, c.ram2) << "model " << c.model << " ram " << c.ram;
        EXPECT_EQ(o.vram, c.vram2) << "model " << c.model << " vram " << c.vram;
        EXPECT_EQ(o.cpuspeed, c.cpuspeed2);
        EXPECT_EQ(o.linedelay, c.linedelay2);
    }
}
