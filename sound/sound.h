// The sound side as the machine sees it: the current sound driver (a table of
// twelve operations) and the entries that the I/O ports and the SCC window call.
#pragma once
#include <cstdint>
#include <cstdio>

struct Machine;

struct SoundDriver {
    int (*Init)(Machine& m, int flags);
    void (*Shutdown)(Machine& m);
    void (*Resume)(Machine& m);
    void (*Pause)(Machine& m);
    void (*ToggleMute)(Machine& m);
    void (*WritePsg)(Machine& m, uint8_t reg, uint8_t value);
    void (*WriteScc)(Machine& m, uint8_t reg, uint8_t value);
    void (*WriteFm)(Machine& m, uint8_t reg, uint8_t value);
    void (*TimerTick)(Machine& m);
    void (*VolumeDown)(Machine& m);
    void (*VolumeUp)(Machine& m);
    void (*SetClick)(Machine& m, int bit);
};

// A driver whose every operation does nothing: the current driver until a
// back-end is chosen.
extern const SoundDriver SilentDriver;

struct SoundState {
    const SoundDriver* driver = &SilentDriver;
    uint8_t MasterVolume = 10;
    std::FILE* SoundLog = nullptr;   // the register stream, when -logsnd is given
};

// The write path from the I/O ports and the cartridge's SCC window.
void SoundPsgEntry(Machine& m, uint8_t reg, uint8_t value);
void SoundFmEntry(Machine& m, uint8_t reg, uint8_t value);
void SoundSccEntry(Machine& m, uint8_t reg, uint8_t value);
void SoundSetClick(Machine& m, int bit);
