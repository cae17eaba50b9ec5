// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/console.h"

#include "cpu/z80.h"

namespace dos {

namespace {

constexpr uint8_t CarryFlag = 0x01, ZeroFlag = 0x40;
constexpr uint8_t Return = 0x0D, Backspace = 0x08;

bool Call(Z80Cpu& cpu, uint16_t entry, uint8_t a) {
    cpu.IX.w = entry;
    cpu.AF.b.h = a;
    cpu.AF.b.l |= CarryFlag;
    return true;
}

bool Ask(ConsoleState& c, Z80Cpu& cpu, uint16_t entry) {
    c.asked = true;
    c.askedEntry = entry;
    return Call(cpu, entry, 0);
}

// The answer of the BIOS input call just made.
void TakeAnswer(ConsoleState& c, const Z80Cpu& cpu) {
    c.asked = false;
    const uint8_t a = cpu.AF.b.h;
    if (c.askedEntry == BiosChsns) {
        const bool waiting = !(cpu.AF.b.l & ZeroFlag);
        if (c.input == ConsoleInput::Status) {
            c.key = waiting ? 0xFF : 0;
            c.keyRead = true;
        } else if (!waiting) {   // Poll with nothing waiting
            c.key = 0;
            c.keyRead = true;
        } else {
            c.input = ConsoleInput::Key;
        }
        return;
    }
    if (c.input != ConsoleInput::Line) {
        c.key = a;
        c.keyRead = true;
        if (c.input == ConsoleInput::KeyEcho) c.out.push_back(char(a));
        return;
    }
    if (a == Return) {
        c.keyRead = true;
        c.out += "\r\n";
    } else if (a == Backspace) {
        if (!c.line.empty()) {
            c.line.pop_back();
            c.out += "\b \b";
        }
    } else if (a >= 0x20 && c.line.size() < c.lineLimit) {
        c.line.push_back(char(a));
        c.out.push_back(char(a));
    }
}

}  // namespace

void StartConsole(ConsoleState& c, std::string text, ConsoleInput input, uint8_t lineLimit) {
    c = ConsoleState{};
    c.out = std::move(text);
    c.input = input;
    c.lineLimit = lineLimit;
}

bool StepConsole(ConsoleState& c, Z80Cpu& cpu) {
    if (c.asked) TakeAnswer(c, cpu);
    if (c.outAt < c.out.size()) return Call(cpu, BiosChput, uint8_t(c.out[c.outAt++]));
    if (c.input == ConsoleInput::None || c.keyRead) {
        cpu.AF.b.l &= uint8_t(~CarryFlag);
        c.input = ConsoleInput::None;
        return false;
    }
    switch (c.input) {
    case ConsoleInput::Status:
    case ConsoleInput::Poll: return Ask(c, cpu, BiosChsns);
    default: return Ask(c, cpu, BiosChget);
    }
}

}  // namespace dos
