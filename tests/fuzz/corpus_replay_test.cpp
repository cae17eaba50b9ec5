// SPDX-License-Identifier: GPL-3.0-or-later
// Every seed of the fuzz targets and every input a fuzzer once found a fault
// with, run through its target in the ordinary tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_targets.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

int ReplayFolder(const FuzzTarget& target, const fs::path& folder) {
    int inputs = 0;
    if (!fs::is_directory(folder)) return 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::vector<uint8_t> input = Bytes(entry.path());
        EXPECT_TRUE(target.run(input.data(), input.size())) << entry.path();
        inputs++;
    }
    return inputs;
}

}  // namespace

TEST(FuzzCorpus, EverySeedAndRegressionKeepsItsTargetsRules) {
    const fs::path root = fs::path(TAVO_SOURCE_DIR) / "tests" / "fuzz";
    for (const FuzzTarget& target : FuzzTargets) {
        SCOPED_TRACE(std::string(target.name));
        EXPECT_GT(ReplayFolder(target, root / "corpus" / target.name), 0) << "no seeds";
        ReplayFolder(target, root / "regressions" / target.name);
    }
}
