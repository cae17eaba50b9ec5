// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "machine/machine.h"

TEST(Machine, DefaultsMatchTheOptionTable) {
    Machine m;
    // Checks a default-constructed Machine, before any option has been set.
    EXPECT_EQ(m.options.ifreq, 50);
    EXPECT_EQ(m.options.sound, 6);
}
