// Disk and cassette images as the machine holds them while it runs.
#pragma once
#include <cstdio>

struct Machine;

struct StorageState {
    std::FILE* TapeStream = nullptr;
};

// Opens the tape image for reading and writing, creating it empty when it
// does not exist and never truncating it; false when it cannot be opened.
bool OpenTapeImage(Machine& m, const char* name);
void CloseTapeImage(Machine& m);
