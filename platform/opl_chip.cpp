// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/opl_chip.h"

#include <algorithm>

extern "C" {
#include <adplug/nukedopl.h>
}

struct OplSynth {
    opl3_chip chip;
    uint8_t regs[OplRegisterCount];   // what was written, to carry over a change of rate
};

namespace {

constexpr uint64_t PortAccessNs = 1000;            // one ISA bus cycle, about 1 us
constexpr uint64_t TimerStepNs[2] = {80000, 320000};
constexpr uint8_t StatusIrq = 0x80, StatusTimer[2] = {0x40, 0x20};
constexpr uint8_t Opl2StatusBits = 0x06;           // an OPL3 reads 0 there
constexpr int NativeRate = 49716;   // what the emulator takes as the chip's own rate
constexpr uint16_t Timer1 = 0x02, Timer2 = 0x03, TimerControl = 0x04, NewMode = 0x105;

// A running timer overflows every (256 - value) counts and starts again from
// its value; each overflow raises its flag unless it is masked.
void UpdateTimers(OplChip& chip) {
    for (int t = 0; t < 2; t++) {
        OplTimer& timer = chip.timers[t];
        if (!timer.running) continue;
        const uint64_t period = (256 - uint64_t(timer.value)) * TimerStepNs[t];
        const uint64_t overflows = (chip.nowNs - timer.startNs) / period;
        if (overflows == 0) continue;
        timer.startNs += overflows * period;
        if (!timer.masked) timer.flag = true;
    }
}

// Register 04h: bit 7 clears both flags; otherwise bits 6 and 5 mask timers
// 1 and 2, and bits 0 and 1 run them.
void WriteTimerControl(OplChip& chip, uint8_t value) {
    UpdateTimers(chip);
    if (value & 0x80) {
        chip.timers[0].flag = chip.timers[1].flag = false;
        return;
    }
    for (int t = 0; t < 2; t++) {
        OplTimer& timer = chip.timers[t];
        const bool run = value & (1 << t);
        timer.masked = value & (0x40 >> t);
        if (run && !timer.running) timer.startNs = chip.nowNs;
        timer.running = run;
    }
}

void WriteRegister(OplChip& chip, int bank, uint8_t value) {
    const uint16_t reg = uint16_t(bank << 8 | chip.index[bank]);
    if (chip.trace) chip.trace->push_back({reg, value});
    if (reg == Timer1) chip.timers[0].value = value;
    if (reg == Timer2) chip.timers[1].value = value;
    if (reg == TimerControl) WriteTimerControl(chip, value);
    chip.synth->regs[reg] = value;
    OPL3_WriteReg(&chip.synth->chip, reg, value);
}

// Rendered samples move the timers' clock on.
void AdvanceTime(OplChip& chip, int n) {
    const uint64_t ns = uint64_t(n) * 1000000000u + chip.renderRemainder;
    chip.nowNs += ns / uint64_t(chip.rate);
    chip.renderRemainder = ns % uint64_t(chip.rate);
}

}  // namespace

void InstallOpl(OplChip& chip, OplType type) {
    std::shared_ptr<OplSynth> synth = std::move(chip.synth);
    std::vector<OplRegisterWrite>* trace = chip.trace;
    chip = OplChip{};
    chip.type = type;
    chip.trace = trace;
    if (type == OplType::None) return;
    if (!synth) synth = std::make_shared<OplSynth>();
    chip.synth = std::move(synth);
    *chip.synth = OplSynth{};
    OPL3_Reset(&chip.synth->chip, NativeRate);
}

void OplPortWrite(OplChip& chip, uint16_t port, uint8_t value) {
    const int offset = port - OplPort;
    const int bank = offset >> 1;
    if (chip.type == OplType::None || offset < 0 || offset > 3) return;
    if (bank == 1 && chip.type != OplType::Opl3) return;
    chip.nowNs += PortAccessNs;
    if (offset & 1) WriteRegister(chip, bank, value);
    else chip.index[bank] = value;
}

uint8_t OplPortRead(OplChip& chip, uint16_t port) {
    if (chip.type == OplType::None || port != OplPort) return 0xFF;
    chip.nowNs += PortAccessNs;
    UpdateTimers(chip);
    uint8_t status = chip.type == OplType::Opl2 ? Opl2StatusBits : 0;
    for (int t = 0; t < 2; t++)
        if (chip.timers[t].flag) status |= StatusIrq | StatusTimer[t];
    return status;
}

// The emulator resamples to the stream's rate; a reset is its only way to
// change the rate, so the registers are written again after it, the OPL3
// mode bit first.
void OplStartSound(OplChip& chip, int rate) {
    if (chip.type == OplType::None || rate <= 0 || rate == chip.rate) return;
    chip.rate = rate;
    OplRestartSynth(chip);
}

void OplRestartSynth(OplChip& chip) {
    if (chip.type == OplType::None || chip.rate <= 0 || !chip.synth) return;
    opl3_chip& c = chip.synth->chip;
    OPL3_Reset(&c, uint32_t(chip.rate));
    OPL3_WriteReg(&c, NewMode, chip.synth->regs[NewMode]);
    for (uint16_t reg = 0; reg < OplRegisterCount; reg++) OPL3_WriteReg(&c, reg, chip.synth->regs[reg]);
}

uint8_t* OplRegisterFile(OplChip& chip) {
    return chip.synth ? chip.synth->regs : nullptr;
}

void OplRender(OplChip& chip, int32_t* acc, int n, int64_t scale) {
    if (chip.type == OplType::None || chip.rate <= 0) return;
    opl3_chip& c = chip.synth->chip;
    int16_t frame[2];
    for (int j = 0; j < n; j++) {
        OPL3_GenerateResampled(&c, frame);
        acc[j] += int32_t(((int64_t(frame[0]) + frame[1]) * scale) >> 17);
    }
    AdvanceTime(chip, n);
}

void OplSkip(OplChip& chip, int n) {
    if (chip.type == OplType::None || chip.rate <= 0) return;
    AdvanceTime(chip, n);
}

void OplStartNative(OplChip& chip) {
    OplStartSound(chip, NativeRate);
}

void OplGenerate(OplChip& chip, float* out, int n) {
    if (chip.type == OplType::None || chip.rate != NativeRate) {
        std::fill(out, out + n, 0.0f);
        return;
    }
    int16_t frame[2];
    for (int j = 0; j < n; j++) {
        OPL3_Generate(&chip.synth->chip, frame);
        out[j] = 0.5f * (float(frame[0]) + float(frame[1]));
    }
    AdvanceTime(chip, n);
}
