#pragma once
#include <cstdio>

// Prints the start-up banner (three lines).
void PrintBanner();
// Prints the help page, pausing every screenful when input is a terminal.
void PrintHelp(std::FILE* in = stdin);
