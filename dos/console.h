// SPDX-License-Identifier: GPL-3.0-or-later
// The console of the disk system: text out and keys in through the BIOS's
// CHPUT, CHGET and CHSNS. A trap cannot call the BIOS itself, so a console
// operation is a small machine that asks for one BIOS call at a time: the
// resident code makes the call and enters the trap again with its answer.
#pragma once
#include <cstdint>
#include <string>

struct Machine;
struct Z80Cpu;

namespace dos {

constexpr uint16_t BiosChsns = 0x009C;   // Z set: no key waiting
constexpr uint16_t BiosChget = 0x009F;   // A: the next key, waiting for one
constexpr uint16_t BiosChput = 0x00A2;   // prints A

enum class ConsoleInput : uint8_t {
    None,
    Key,        // one key, not shown
    KeyEcho,    // one key, shown
    Status,     // whether a key waits (no wait)
    Poll,       // a key if one waits, else 0 (no wait)
    Line,       // a line up to RETURN, shown, with BS and the limit
};

struct ConsoleState {
    std::string out;       // still to print
    size_t outAt = 0;
    ConsoleInput input = ConsoleInput::None;
    bool asked = false;    // a BIOS input call was made: its answer is in the registers
    uint16_t askedEntry = 0;
    uint8_t lineLimit = 0;
    std::string line;      // the line typed so far
    uint8_t key = 0;       // the key read (Key, KeyEcho, Poll) or FFh/0 (Status)
    bool keyRead = false;
};

// Starts an operation: text to print, then the input wanted.
void StartConsole(ConsoleState& c, std::string text, ConsoleInput input, uint8_t lineLimit = 0);
// One step: true when a BIOS call is wanted (IX = its entry, A = its
// argument, carry set); false when the operation is over.
bool StepConsole(ConsoleState& c, Z80Cpu& cpu);

}  // namespace dos
