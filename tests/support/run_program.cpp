// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/run_program.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

std::string MakeScratchDirectory(const std::string& tag) {
    static int counter = 0;
    auto dir = std::filesystem::temp_directory_path() /
               ("tavo-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

ProgramResult RunCommand(const std::string& command, const std::string& dir) {
    const std::string line = "cd '" + dir + "' && " + command + " </dev/null 2>&1";
    ProgramResult result;
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ProgramResult RunHeadless(const std::string& arguments, const std::string& dir) {
    std::string where = dir.empty() ? MakeScratchDirectory("run") : dir;
    ProgramResult result = RunCommand("'" TAVO_BINARY_DIR "/tavo-headless' " + arguments, where);
    if (dir.empty()) std::filesystem::remove_all(where);
    return result;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
