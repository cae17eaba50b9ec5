// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/rom_type_list.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "machine/cartridge.h"
#include "platform/regular_file.h"

namespace {

constexpr const char* ListName = "romtypes.txt";
constexpr size_t Sha1Digits = 40;
// An entry is a few dozen characters: a longer line is damaged, and is not
// kept in memory whatever its length.
constexpr size_t LongestLine = 500;

bool IsSha1(const std::string& text) {
    if (text.size() != Sha1Digits) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string Lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The type as -rom takes it: one or two decimal digits, 0 to 5.
std::optional<int> TypeNumber(const std::string& text) {
    if (text.empty() || text.size() > 2) return std::nullopt;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    const int type = std::atoi(text.c_str());
    if (type > MegaRomAscii16k) return std::nullopt;
    return type;
}

struct Entry {
    std::string sha1;
    int type;
};

// One line: an entry, nothing (blank or a comment), or damaged (none with
// 'damaged' set).
std::optional<Entry> ParseLine(const std::string& line, bool& damaged) {
    damaged = false;
    std::istringstream words(line);
    std::string sha1, type;
    if (!(words >> sha1) || sha1[0] == '#') return std::nullopt;
    words >> type;
    const std::optional<int> number = TypeNumber(type);
    if (!IsSha1(sha1) || !number) {
        damaged = true;
        return std::nullopt;
    }
    return Entry{Lower(sha1), *number};
}

// The next line without its end, at most LongestLine characters of it (the
// rest is read past, tooLong set). False at the end of the list.
bool ReadLine(std::FILE* list, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    int c;
    while ((c = getc(list)) != EOF && c != '\n') {
        if (line.size() < LongestLine) line += char(c);
        else tooLong = true;
    }
    return c != EOF || !line.empty();
}

// Only a regular file is a list: a FIFO or a device (an endless one
// included) is refused at once, and a list that is missing says nothing.
std::FILE* OpenList(const std::string& path) {
    std::string problem;
    std::FILE* list = OpenRegularFileToRead(path.c_str(), problem);
    if (!list && errno != ENOENT && errno != ENOTDIR)
        std::printf("%s: %s: list ignored\n", path.c_str(), problem.c_str());
    return list;
}

}  // namespace

std::vector<std::string> RomTypeListPaths(const std::string& programDirectory) {
    std::vector<std::string> paths;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (config && config[0] == '/') paths.push_back(std::string(config) + "/tavo/" + ListName);
    else if (home && home[0]) paths.push_back(std::string(home) + "/.config/tavo/" + ListName);
    if (!programDirectory.empty()) {
        std::string dir = programDirectory;
        if (dir.back() != '/') dir += '/';
        paths.push_back(dir + ListName);
    }
    return paths;
}

std::optional<RomTypeEntry> LookUpRomType(const std::vector<std::string>& paths, const std::string& sha1) {
    const std::string wanted = Lower(sha1);
    std::optional<RomTypeEntry> found;
    for (const std::string& path : paths) {
        std::FILE* list = OpenList(path);
        if (!list) continue;
        std::string line;
        bool tooLong = false;
        for (int number = 1; ReadLine(list, line, tooLong); ++number) {
            if (tooLong) {
                std::printf("%s:%d: longer than %zu characters: line ignored\n", path.c_str(), number, LongestLine);
                continue;
            }
            bool damaged = false;
            const std::optional<Entry> entry = ParseLine(line, damaged);
            if (damaged) {
                std::printf("%s:%d: not \"SHA-1 type [comment]\" with a type from 0 to 5: line ignored\n",
                            path.c_str(), number);
            } else if (entry && !found && entry->sha1 == wanted) {
                found = RomTypeEntry{entry->type, path, number};
            }
        }
        std::fclose(list);
    }
    return found;
}
