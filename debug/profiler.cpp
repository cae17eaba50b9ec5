// SPDX-License-Identifier: GPL-3.0-or-later
#include "debug/profiler.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "platform/replacement_file.h"

namespace debugger {

// Builds rangeOf_ as a table of all 65536 addresses, each holding the index of its range in
// ranges_, so that Spent costs one lookup per instruction.
Profile::Profile(const SymbolTable& symbols) : rangeOf_(0x10000) {
    std::vector<const Symbol*> labels;
    for (const Symbol& s : symbols.Symbols())
        if (s.kind == SymbolKind::Address) labels.push_back(&s);
    // Of several labels at one address, the first loaded names the range.
    std::stable_sort(labels.begin(), labels.end(),
                     [](const Symbol* a, const Symbol* b) { return a->address < b->address; });
    // unique keeps the first of each run of equal addresses, and the stable sort left those runs
    // in load order, so the first loaded label names the range.
    labels.erase(std::unique(labels.begin(), labels.end(),
                             [](const Symbol* a, const Symbol* b) { return a->address == b->address; }),
                 labels.end());
    // The index just past the labels' ranges is the "elsewhere" range pushed last; every address
    // no label covers keeps this index.
    const auto elsewhere = uint32_t(labels.size());
    std::fill(rangeOf_.begin(), rangeOf_.end(), elsewhere);
    for (size_t i = 0; i < labels.size(); ++i) {
        const uint32_t from = labels[i]->address;
        // A range stops at the end of its label's 16 KB page: a label at 4010h gives 4010h | 3FFFh
        // = 7FFFh.
        const uint32_t pageEnd = (from | 0x3FFF);
        // The next label can end the range earlier. With labels at 4010h and 9000h, the first
        // range is min(8FFFh, 7FFFh) = 4010h-7FFFh, and 8000h-8FFFh stays "elsewhere".
        const uint32_t to = i + 1 < labels.size() ? std::min<uint32_t>(labels[i + 1]->address - 1, pageEnd) : pageEnd;
        ranges_.push_back({labels[i]->name, uint16_t(from), uint16_t(to), 0});
        for (uint32_t a = from; a <= to; ++a) rangeOf_[a] = uint32_t(i);
    }
    ranges_.push_back({"elsewhere", 0, 0, 0});
}

std::string Profile::Report(uint64_t frames) const {
    std::vector<const ProfileRange*> order;
    for (const ProfileRange& r : ranges_)
        if (r.cycles != 0) order.push_back(&r);
    // Stable, so ranges with equal cycles keep address order, with "elsewhere" after the others.
    std::stable_sort(order.begin(), order.end(),
                     [](const ProfileRange* a, const ProfileRange* b) { return a->cycles > b->cycles; });
    char line[512];
    std::snprintf(line, sizeof line, "# cycles by symbol: %" PRId64 " cycles in %" PRIu64 " frames\n", total_, frames);
    std::string text = line;
    for (const ProfileRange* r : order) {
        // The guard avoids dividing by zero when no cycles were counted.
        const double share = total_ > 0 ? 100.0 * double(r->cycles) / double(total_) : 0.0;
        // "elsewhere" covers scattered addresses, so blanks stand where the other ranges print
        // from-to.
        if (r == &ranges_.back())
            std::snprintf(line, sizeof line, "%12" PRId64 " %6.2f%%           %s\n", r->cycles, share, r->name.c_str());
        else
            std::snprintf(line, sizeof line, "%12" PRId64 " %6.2f%% %04X-%04X %s\n", r->cycles, share, r->from, r->to,
                          r->name.c_str());
        text += line;
    }
    return text;
}

bool Profile::Write(const std::string& path, uint64_t frames, std::string& error) const {
    const std::string text = Report(frames);
    std::string problem;
    if (ReplaceFileContent(path.c_str(), text.data(), text.size(), false, &problem)) return true;
    // problem holds the reason ReplaceFileContent gave; the message names the option so the user
    // knows which output failed.
    error = "--profile: cannot write " + path + ": " + problem;
    return false;
}

}  // namespace debugger
