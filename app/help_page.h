// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdio>
#include <string>
#include <vector>

// Prints the start-up banner (three lines): the program, its version and its
// licence.
void PrintBanner();
// Prints the help page, and then the lines of extra (an automation runner's
// own options). It pauses every screenful only when both standard input and
// standard output are a terminal.
void PrintHelp(const std::vector<std::string>& extra = {});
// The same with the pausing chosen: at "-- More --" one line is read from in.
void PrintHelpPage(const std::vector<std::string>& extra, bool paged, std::FILE* in);
