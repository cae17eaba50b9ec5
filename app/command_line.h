// The command line and the configuration files: the option tables, the token
// list the configuration files feed, and the parsing passes over it.
#pragma once
#include <cstddef>
#include <string>

#include "app/options.h"

constexpr int OptionCount = 44;
constexpr int ArgumentCapacity = 256;     // argument 0 and 255 tokens
constexpr size_t ConfigBufferSize = 1024;
constexpr size_t FileNameCapacity = 256;  // a completed name and its terminator

struct ArgumentList {
    const char* entries[ArgumentCapacity] = {};
    int count = 0;
};

// A completed file name; the options point at it.
struct FileNameBuffer {
    char text[FileNameCapacity] = {};
};

// Everything the entry sequence keeps while it fills the options record.
struct CommandLine {
    EmuOptions* options = nullptr;
    ArgumentList arguments;
    // One spare byte keeps the last token of a full 1024-byte file terminated.
    char globalConfig[ConfigBufferSize + 1] = {};
    char cartAConfig[ConfigBufferSize + 1] = {};
    char cartBConfig[ConfigBufferSize + 1] = {};
    FileNameBuffer cartA, cartB, tape, diska, diskb;
    std::string cartAConfigName, cartBConfigName;
    std::string programDirectory;
    std::string defaultDiskA, defaultDiskB, defaultTape;
};

// Applies entries 1..count-1; false after an error message or the help page.
bool ParseOptions(CommandLine& cl, int count, const char* const* list);
// Takes the first two file names of the command line as the cartridges.
void ScanCartridgeNames(CommandLine& cl, int argc, const char* const* argv);
// Reads a configuration file into buffer and appends its tokens.
void ReadConfigFile(CommandLine& cl, const std::string& path, char* buffer);
// The whole option sequence of the entry point: defaults, "tavo-dos.cfg" in
// cl.programDirectory, the cartridges' own configuration files, the command
// line, completion of the file names; false after an option error.
bool ReadAllOptions(CommandLine& cl, int argc, char** argv);
// Index of an option name or alias, or -1.
int FindOption(const char* name);
