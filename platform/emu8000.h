// SPDX-License-Identifier: GPL-3.0-or-later
// The AWE32's EMU8000 as a software device: 32 voices whose registers are
// reached through a pointer port (register number << 5 | voice) and four data
// ports, and 1 M words of sound memory from word address 200000h on. A voice
// loops over sound memory from its current address between its loop start
// (inclusive) and loop end (exclusive) at a logarithmic pitch (4096 units per
// octave, E000h = one word per output sample at 44100 Hz), attenuated by its
// filter register's attenuation (3/8 dB steps) and its sustain level (3/4 dB
// steps), panned by the top byte of its loop start, with reverb and chorus
// sends. FluidSynth plays the voices: a SoundFont of our own serves sound
// memory as its one sample, so its reverb and chorus are the card's.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

constexpr int EmuVoiceCount = 32;
constexpr uint32_t EmuMemoryWords = 1u << 20;
constexpr uint32_t EmuMemoryStart = 0x200000;
constexpr int EmuRate = 44100;

// The data ports, as offsets from the base port; the pointer port selects
// the register and voice that the next data access reaches.
constexpr uint16_t EmuData0 = 0x000, EmuData1 = 0x400, EmuData2 = 0x402, EmuData3 = 0x800,
                   EmuPointer = 0x802;

struct EmuRegister {
    uint16_t data;   // data port offset
    uint8_t number;  // 0..7
};

// Voice registers (the voice is the pointer's low five bits).
constexpr EmuRegister EmuCpf = {EmuData0, 0};      // current pitch and fraction
constexpr EmuRegister EmuPtrx = {EmuData0, 1};     // pitch target; reverb send in bits 8-15
constexpr EmuRegister EmuCvcf = {EmuData0, 2};     // current volume and filter
constexpr EmuRegister EmuVtft = {EmuData0, 3};     // volume and filter targets
constexpr EmuRegister EmuPsst = {EmuData0, 6};     // pan in bits 24-31, loop start
constexpr EmuRegister EmuCsl = {EmuData0, 7};      // chorus send in bits 24-31, loop end
constexpr EmuRegister EmuCcca = {EmuData1, 0};     // control in bits 24-31, current address
constexpr EmuRegister EmuEnvvol = {EmuData1, 4};
constexpr EmuRegister EmuDcysusv = {EmuData1, 5};
constexpr EmuRegister EmuEnvval = {EmuData1, 6};
constexpr EmuRegister EmuDcysus = {EmuData1, 7};   // bit 15 sustain phase, bits 8-14 level
constexpr EmuRegister EmuAtkhldv = {EmuData2, 4};
constexpr EmuRegister EmuLfo1val = {EmuData2, 5};
constexpr EmuRegister EmuAtkhld = {EmuData2, 6};
constexpr EmuRegister EmuLfo2val = {EmuData2, 7};
constexpr EmuRegister EmuIp = {EmuData3, 0};       // initial pitch
constexpr EmuRegister EmuIfatn = {EmuData3, 1};    // filter cutoff in bits 8-15, attenuation
constexpr EmuRegister EmuPefe = {EmuData3, 2};
constexpr EmuRegister EmuFmmod = {EmuData3, 3};
constexpr EmuRegister EmuTremfrq = {EmuData3, 4};
constexpr EmuRegister EmuFm2frq2 = {EmuData3, 5};
constexpr EmuRegister EmuIdentity = {EmuData3, 7};  // voice 0: bits 2-3 set
// Register 1 of data port 1 holds the card-wide registers, chosen by the
// voice number: sound memory read and write addresses, the data word, and
// the hardware configuration words.
constexpr EmuRegister EmuGlobal = {EmuData1, 1};
constexpr int EmuSmalr = 20, EmuSmalw = 22, EmuSmld = 26, EmuHwcf1 = 29, EmuHwcf2 = 30;
// CCCA bit 26: the voice serves sound-memory access and plays nothing.
constexpr uint32_t EmuMemoryAccess = 0x04000000;

// One register write as it reached the card.
struct EmuRegisterWrite {
    uint16_t data;
    uint8_t number;
    uint8_t voice;
    uint32_t value;
    bool operator==(const EmuRegisterWrite&) const = default;
};

struct EmuVoice {
    uint32_t ptrx = 0, psst = 0, csl = 0, ccca = 0;
    uint16_t ip = 0xE000, ifatn = 0xFFFF, dcysus = 0x0080;
    bool changed = false;
};

struct EmuSynth;

struct Emu8000 {
    uint16_t base = 0;                 // where the card answers; 0: no card
    uint32_t readAddress = 0, writeAddress = 0;
    std::vector<uint16_t> memory;
    EmuVoice voices[EmuVoiceCount];
    std::shared_ptr<EmuSynth> synth;   // started at the first sounding voice
    std::vector<EmuRegisterWrite>* trace = nullptr;   // every register write, when set
};

// Puts a card at base (0: none) with its sound memory cleared.
void InstallEmu8000(Emu8000& card, uint16_t base);
// A register write or read through the pointer port at base: the pointer,
// then the data, as one access. Data port 0 and registers 0 and 1 of data
// port 1 carry two words; the others one.
void EmuWrite(Emu8000& card, uint16_t base, EmuRegister r, int voice, uint32_t value);
uint32_t EmuRead(Emu8000& card, uint16_t base, EmuRegister r, int voice);
// Writes count words into sound memory from address on.
void EmuWriteBlock(Emu8000& card, uint16_t base, uint32_t address, const int16_t* words, int count);
// Adds n samples at EmuRate, scale accumulator units per 16-bit step (Q16).
void EmuRender(Emu8000& card, int32_t* acc, int n, int64_t scale);
// The synthesiser's voices sounding now.
int EmuSoundingVoices(Emu8000& card);
