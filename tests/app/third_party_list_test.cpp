// SPDX-License-Identifier: GPL-3.0-or-later
// The licence and the list of third-party software and data agree with what
// the repository holds and installs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string Text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const fs::path Source = TAVO_SOURCE_DIR;

}  // namespace

TEST(ThirdParty, TheLicenceIsTheGplVersionThree) {
    const std::string licence = Text(Source / "LICENSE");
    EXPECT_EQ(licence.find("GNU GENERAL PUBLIC LICENSE"), 20u) << licence.substr(0, 80);
    EXPECT_NE(licence.find("Version 3, 29 June 2007"), std::string::npos);
    const std::string readme = Text(Source / "README.md");
    EXPECT_NE(readme.find("GNU General Public License, version 3 or\nlater"), std::string::npos);
}

// Every package the install script names, and every item of the test data,
// is listed with its licence.
TEST(ThirdParty, EveryDependencyAndTestDatumIsListed) {
    const std::string list = Text(Source / "docs" / "third-party.md");
    ASSERT_FALSE(list.empty());
    const std::string script = Text(Source / "scripts" / "install-deps.sh");
    const std::regex packages(R"(packages(\+)?=\(([^)]*)\))");
    int named = 0;
    for (std::sregex_iterator it(script.begin(), script.end(), packages), end; it != end; ++it) {
        std::istringstream words((*it)[2].str());
        for (std::string package; words >> package; named++)
            EXPECT_NE(list.find("`" + package + "`"), std::string::npos) << package;
    }
    EXPECT_GT(named, 10);
    EXPECT_NE(list.find("`reference/`"), std::string::npos);
    for (const auto& entry : fs::directory_iterator(Source / "tests" / "data" / "msx")) {
        const std::string name = "msx/" + entry.path().filename().string() + "/";
        EXPECT_NE(list.find("`" + name), std::string::npos) << name;
    }
    for (const auto& entry : fs::directory_iterator(Source / "tests" / "data" / "z80")) {
        const std::string name = entry.path().filename().string();
        const std::string stem = name.substr(0, name.find('.'));
        EXPECT_NE(list.find("z80/" + stem), std::string::npos) << name;
    }
}
