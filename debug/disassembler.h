// SPDX-License-Identifier: GPL-3.0-or-later
// The Z80 disassembler: every opcode of every prefix, documented and
// undocumented, with its exact length in bytes.
//
// The text is in upper case with numbers in hexadecimal as assemblers write
// them ("LD A,(IX-02h)", "JP 0C000h"), so a number can be typed back into an
// expression. The undocumented forms get their usual names: IXH, IXL, IYH,
// IYL, SLL, "RLC (IX+d),B" for the DD CB / FD CB forms that also copy the
// result into a register, "IN (C)" and "OUT (C),0". "NOP*" stands for what
// the processor runs as a no-operation although it is no NOP: an ED opcode
// without an instruction (two bytes), and a DD or FD prefix before an opcode
// it does not change (the prefix alone, one byte: the opcode after it is
// the next instruction).
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace debugger {

constexpr int MaxInstructionLength = 4;

// How near a symbol must be to name a word: jump targets and memory operands
// take the nearest symbol below them ("table+3"); an immediate word, as often
// a plain number as an address, only a symbol of exactly its value.
enum class Naming : uint8_t { Nearest, Exact };
// The name a word is shown by, or an empty string for none, when the word is
// shown as a number.
using AddressNamer = std::function<std::string(uint16_t address, Naming naming)>;
// One byte of the memory being disassembled; it must not disturb the machine.
using ByteReader = std::function<uint8_t(uint16_t address)>;

struct Instruction {
    int length = 0;   // 1 to MaxInstructionLength bytes
    std::string text;
};

// The instruction made of bytes, the first of them at address (relative jumps
// are shown with their target). Bytes past the end of the span read as 00h.
// Word operands and jump targets go through namer when it is set.
Instruction Disassemble(std::span<const uint8_t> bytes, uint16_t address,
                        const AddressNamer& namer = {});
// The instruction at address, its bytes read through read (the address wraps
// past FFFFh as the processor's does).
Instruction Disassemble(const ByteReader& read, uint16_t address, const AddressNamer& namer = {});
// The length alone, without the text.
int InstructionLength(std::span<const uint8_t> bytes);
// The addresses of up to count instructions that run on into address, the
// nearest last, for a listing that shows what comes before the program
// counter. Code cannot be read backwards: of the runs of whole instructions
// that start in the bytes before address and land exactly on it, the
// longest is taken (the earliest start of those as long).
std::vector<uint16_t> InstructionsBefore(const ByteReader& read, uint16_t address, int count);

}  // namespace debugger
