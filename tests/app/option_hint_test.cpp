// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/option_hint.h"

TEST(OptionHint, NamesTheOptionAUserMostLikelyMeant) {
    const std::vector<std::string> options = {"-cpuspeed", "-cpu", "-sync", "-sound", "-soundfont",
                                              "-diska", "-diskb", "-verbose", "--frames", "-sq"};
    struct Case {
        const char* typed;
        const char* expected;
    } cases[] = {
        {"-Verbose", "-verbose"},     // letter case
        {"--diska", "-diska"},        // dashes do not count
        {"-sy", "-sync"},             // the only option it begins
        {"-cpuspeeed", "-cpuspeed"},  // a letter too many
        {"-vrebose", "-verbose"},     // two letters swapped
        {"--framez", "--frames"},
        {"-soundfnt", "-soundfont"},
        {"-so", "-sq"},               // begins two; one letter from -sq
        {"-s", ""},                   // one letter is no hint
        {"-bogus", ""},
        {"-", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(NearestOption(c.typed, options), c.expected) << c.typed;
}
