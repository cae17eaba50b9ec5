// SPDX-License-Identifier: GPL-3.0-or-later
// The OPL2/OPL3 at port 388h as a software device: index and data ports for
// both register banks, the status port with the two timers that programs use
// to find the chip, and the sound, synthesised by the Nuked OPL3 emulator of
// libadplug into the blocks of the sound stream. Time for the timers passes
// with each port access (an ISA bus cycle) and with the rendered sound, so
// the same accesses always give the same status bytes.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

struct OplSynth;

enum class OplType { None, Opl2, Opl3 };

constexpr uint16_t OplPort = 0x388;
// The chip's own rate: 14.31818 MHz / 288, 49715.9 samples a second.
constexpr uint32_t OplNativeClock = 14318180;
constexpr uint32_t OplNativeDivider = 288;

// One register write as it reached the chip: bank << 8 | register, value.
struct OplRegisterWrite {
    uint16_t reg;
    uint8_t value;
    bool operator==(const OplRegisterWrite&) const = default;
};

struct OplTimer {
    uint8_t value = 0;       // the count it starts from
    bool running = false;
    bool masked = false;
    bool flag = false;
    uint64_t startNs = 0;
};

struct OplChip {
    OplType type = OplType::None;
    uint8_t index[2] = {};       // the register selected in each bank
    OplTimer timers[2];          // 80 us and 320 us per count
    uint64_t nowNs = 0;
    int rate = 0;                // samples per second rendered; 0: not yet
    uint64_t renderRemainder = 0;
    std::shared_ptr<OplSynth> synth;
    // Every register write that reaches the chip is appended here when set.
    std::vector<OplRegisterWrite>* trace = nullptr;
};

// Puts a chip of that type at 388h (None: the ports answer nothing).
void InstallOpl(OplChip& chip, OplType type);
void OplPortWrite(OplChip& chip, uint16_t port, uint8_t value);
uint8_t OplPortRead(OplChip& chip, uint16_t port);
// Starts the synthesis at that rate; registers written before are kept.
void OplStartSound(OplChip& chip, int rate);
// The registers as written (both banks), for a saved state; null without a chip.
constexpr int OplRegisterCount = 512;
uint8_t* OplRegisterFile(OplChip& chip);
// Starts the synthesis again from the registers, as after a change of rate:
// notes sounding start afresh.
void OplRestartSynth(OplChip& chip);
// Adds n samples, scale accumulator units per 16-bit step, to acc.
void OplRender(OplChip& chip, int32_t* acc, int n, int64_t scale);
// n samples that go nowhere: only the timers' clock moves on. The
// synthesiser's own state is never saved nor read back, only heard.
void OplSkip(OplChip& chip, int n);
// Starts the synthesis at the chip's own rate, for OplGenerate.
void OplStartNative(OplChip& chip);
// n samples at the chip's own rate: the mean of its two outputs, in 16-bit steps.
void OplGenerate(OplChip& chip, float* out, int n);
