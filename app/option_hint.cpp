// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/option_hint.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr size_t MaxMistakes = 2;

// The name without its leading dashes, in lower case.
std::string Bare(const std::string& option) {
    const size_t start = option.find_first_not_of('-');
    std::string bare = start == std::string::npos ? std::string() : option.substr(start);
    for (char& c : bare) c = char(std::tolower(static_cast<unsigned char>(c)));
    return bare;
}

// Letters added, left out or changed to turn a into b.
size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); j++) row[j] = j;
    for (size_t i = 1; i <= a.size(); i++) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); j++) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string NearestOption(const std::string& typed, const std::vector<std::string>& candidates) {
    const std::string bare = Bare(typed);
    if (bare.empty()) return "";
    for (const std::string& c : candidates)
        if (Bare(c) == bare) return c;
    const std::string* prefixed = nullptr;
    int prefixes = 0;
    for (const std::string& c : candidates) {
        if (Bare(c).compare(0, bare.size(), bare) != 0) continue;
        if (!prefixed || *prefixed != c) prefixes++;
        prefixed = &c;
    }
    if (prefixes == 1) return *prefixed;
    const std::string* nearest = nullptr;
    size_t best = MaxMistakes + 1;
    for (const std::string& c : candidates) {
        const size_t d = EditDistance(bare, Bare(c));
        if (d < best && d < bare.size()) {
            best = d;
            nearest = &c;
        }
    }
    return nearest ? *nearest : "";
}
