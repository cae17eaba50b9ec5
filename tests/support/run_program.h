// SPDX-License-Identifier: GPL-3.0-or-later
// Runs tavo-headless in a scratch directory and collects what it printed.
#pragma once
#include <string>
#include <vector>

struct ProgramResult {
    int status = -1;
    std::string output;   // standard output and standard error
};

// Runs a shell command line in dir, standard input empty, and collects
// standard output and standard error.
ProgramResult RunCommand(const std::string& command, const std::string& dir);

// arguments are passed through the shell; the working directory is dir, or a
// fresh scratch directory when empty.
ProgramResult RunHeadless(const std::string& arguments, const std::string& dir = "");

std::vector<std::string> SplitLines(const std::string& text);

// A new empty directory under the system's temporary directory.
std::string MakeScratchDirectory(const std::string& tag);
