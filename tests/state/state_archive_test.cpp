// SPDX-License-Identifier: GPL-3.0-or-later
// The archive's sections: an older section is read with the fields added
// since left at their reset values, a newer one is refused, and every field's
// range is checked before anything is loaded.
#include <gtest/gtest.h>

#include "state/state_archive.h"

namespace {

struct Sample {
    uint16_t first = 0;
    bool flag = false;
    int index = 0;        // 0..9
    uint32_t added = 7;   // a field of version 2; 7 after reset
};

void Serialize(StateArchive& a, Sample& s, uint16_t version) {
    a.Begin("SMPL", version);
    a.Field(s.first);
    a.Field(s.flag);
    a.Ranged(s.index, 0, 9);
    if (a.Since(2)) a.Field(s.added);
    a.End();
}

std::vector<uint8_t> Saved(Sample s, uint16_t version) {
    std::vector<uint8_t> bytes;
    StateArchive a;
    a.out = &bytes;
    Serialize(a, s, version);
    return bytes;
}

// Checks, then loads into `into` as a reader of `version` would.
std::string Read(const std::vector<uint8_t>& bytes, uint16_t version, Sample& into) {
    for (ArchiveMode mode : {ArchiveMode::Check, ArchiveMode::Load}) {
        StateArchive a;
        a.mode = mode;
        a.in = bytes.data();
        a.size = bytes.size();
        Serialize(a, into, version);
        if (a.Failed()) return a.error;
    }
    return "";
}

}  // namespace

TEST(StateArchive, SectionsOfEveryVersionAndTheirRanges) {
    const Sample busy{0x1234, true, 9, 99};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint16_t readerVersion;
        const char* error;   // empty: loads
        uint32_t added;      // then the added field holds this
    };
    std::vector<uint8_t> badFlag = Saved(busy, 2), badIndex = Saved(busy, 2), longer = Saved(busy, 1);
    std::vector<uint8_t> cutShort = Saved(busy, 2);
    cutShort.pop_back();
    badFlag[12] = 2;   // tag 4, version 2, length 4, first 2: the flag
    badIndex[13] = 10;
    longer.push_back(0);
    longer[6]++;   // the section claims the extra byte
    const Case cases[] = {
        {"same version", Saved(busy, 2), 2, "", 99},
        {"older section", Saved(busy, 1), 2, "", 7},
        {"newer section", Saved(busy, 3), 2, "written by a newer Tavo (section version 3) (section SMPL)", 7},
        {"flag neither 0 nor 1", badFlag, 2, "a flag that is neither 0 nor 1 (section SMPL)", 7},
        {"index out of range", badIndex, 2, "a value out of its range (section SMPL)", 7},
        {"cut short", cutShort, 2, "the state ends early (section SMPL)", 7},
        {"longer than its fields", longer, 1, "a section longer than its fields (section SMPL)", 7},
    };
    for (const Case& c : cases) {
        Sample into;
        EXPECT_EQ(Read(c.bytes, c.readerVersion, into), c.error) << c.name;
        if (*c.error) {
            EXPECT_EQ(into.first, 0) << c.name << ": a refused section loaded nothing";
            continue;
        }
        EXPECT_EQ(into.first, busy.first) << c.name;
        EXPECT_EQ(into.index, busy.index) << c.name;
        EXPECT_EQ(into.added, c.added) << c.name;
    }
}
