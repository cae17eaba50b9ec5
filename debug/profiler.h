// SPDX-License-Identifier: GPL-3.0-or-later
// The profiler (--profile FILE): the processor's cycles by the symbol range
// the program counter was in. A label's range runs up to the next label, the
// last one's to the end of its 16 KB page; cycles elsewhere (the BIOS, code
// without symbols) are counted as "elsewhere". Every cycle of the run is
// counted once: an instruction's go to its address, an interrupt's
// acceptance to the address it leads to, HALT's waiting to the HALT, so the
// ranges and "elsewhere" add up to the run's cycles exactly.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "debug/symbols.h"

namespace debugger {

struct ProfileRange {
    std::string name;   // "elsewhere" for the last one
    uint16_t from = 0, to = 0;
    int64_t cycles = 0;
};

class Profile {
public:
    explicit Profile(const SymbolTable& symbols);

    void Spent(uint16_t pc, int32_t cycles) {
        ranges_[rangeOf_[pc]].cycles += cycles;
        total_ += cycles;
    }
    int64_t Total() const { return total_; }
    // The symbols' ranges in address order, then "elsewhere".
    const std::vector<ProfileRange>& Ranges() const { return ranges_; }
    // The report: a heading with the total, then one line for each range
    // that took cycles, the most first:
    //   cycles  share  from-to  name
    std::string Report(uint64_t frames) const;
    bool Write(const std::string& path, uint64_t frames, std::string& error) const;

private:
    std::vector<ProfileRange> ranges_;
    std::vector<uint32_t> rangeOf_;   // by address
    int64_t total_ = 0;
};

}  // namespace debugger
