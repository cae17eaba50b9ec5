// SPDX-License-Identifier: GPL-3.0-or-later
#include "debug/disassembler.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace debugger {
namespace {

// An instruction's template: text where each n, w, e and d stands for one
// byte of operand, in the order of the bytes: n a byte, nn an address (a
// jump's target or a memory operand), ww an immediate word, e a relative
// jump, d the displacement of (IX+d). (The h of "RST 38h" is text.)
constexpr std::array<std::string_view, 256> MainTemplates = {
    "NOP", "LD BC,ww", "LD (BC),A", "INC BC", "INC B", "DEC B", "LD B,n", "RLCA",
    "EX AF,AF'", "ADD HL,BC", "LD A,(BC)", "DEC BC", "INC C", "DEC C", "LD C,n", "RRCA",
    "DJNZ e", "LD DE,ww", "LD (DE),A", "INC DE", "INC D", "DEC D", "LD D,n", "RLA",
    "JR e", "ADD HL,DE", "LD A,(DE)", "DEC DE", "INC E", "DEC E", "LD E,n", "RRA",
    "JR NZ,e", "LD HL,ww", "LD (nn),HL", "INC HL", "INC H", "DEC H", "LD H,n", "DAA",
    "JR Z,e", "ADD HL,HL", "LD HL,(nn)", "DEC HL", "INC L", "DEC L", "LD L,n", "CPL",
    "JR NC,e", "LD SP,ww", "LD (nn),A", "INC SP", "INC (HL)", "DEC (HL)", "LD (HL),n", "SCF",
    "JR C,e", "ADD HL,SP", "LD A,(nn)", "DEC SP", "INC A", "DEC A", "LD A,n", "CCF",
    "LD B,B", "LD B,C", "LD B,D", "LD B,E", "LD B,H", "LD B,L", "LD B,(HL)", "LD B,A",
    "LD C,B", "LD C,C", "LD C,D", "LD C,E", "LD C,H", "LD C,L", "LD C,(HL)", "LD C,A",
    "LD D,B", "LD D,C", "LD D,D", "LD D,E", "LD D,H", "LD D,L", "LD D,(HL)", "LD D,A",
    "LD E,B", "LD E,C", "LD E,D", "LD E,E", "LD E,H", "LD E,L", "LD E,(HL)", "LD E,A",
    "LD H,B", "LD H,C", "LD H,D", "LD H,E", "LD H,H", "LD H,L", "LD H,(HL)", "LD H,A",
    "LD L,B", "LD L,C", "LD L,D", "LD L,E", "LD L,H", "LD L,L", "LD L,(HL)", "LD L,A",
    "LD (HL),B", "LD (HL),C", "LD (HL),D", "LD (HL),E", "LD (HL),H", "LD (HL),L", "HALT", "LD (HL),A",
    "LD A,B", "LD A,C", "LD A,D", "LD A,E", "LD A,H", "LD A,L", "LD A,(HL)", "LD A,A",
    "ADD A,B", "ADD A,C", "ADD A,D", "ADD A,E", "ADD A,H", "ADD A,L", "ADD A,(HL)", "ADD A,A",
    "ADC A,B", "ADC A,C", "ADC A,D", "ADC A,E", "ADC A,H", "ADC A,L", "ADC A,(HL)", "ADC A,A",
    "SUB B", "SUB C", "SUB D", "SUB E", "SUB H", "SUB L", "SUB (HL)", "SUB A",
    "SBC A,B", "SBC A,C", "SBC A,D", "SBC A,E", "SBC A,H", "SBC A,L", "SBC A,(HL)", "SBC A,A",
    "AND B", "AND C", "AND D", "AND E", "AND H", "AND L", "AND (HL)", "AND A",
    "XOR B", "XOR C", "XOR D", "XOR E", "XOR H", "XOR L", "XOR (HL)", "XOR A",
    "OR B", "OR C", "OR D", "OR E", "OR H", "OR L", "OR (HL)", "OR A",
    "CP B", "CP C", "CP D", "CP E", "CP H", "CP L", "CP (HL)", "CP A",
    "RET NZ", "POP BC", "JP NZ,nn", "JP nn", "CALL NZ,nn", "PUSH BC", "ADD A,n", "RST 00h",
    "RET Z", "RET", "JP Z,nn", "", "CALL Z,nn", "CALL nn", "ADC A,n", "RST 08h",
    "RET NC", "POP DE", "JP NC,nn", "OUT (n),A", "CALL NC,nn", "PUSH DE", "SUB n", "RST 10h",
    "RET C", "EXX", "JP C,nn", "IN A,(n)", "CALL C,nn", "", "SBC A,n", "RST 18h",
    "RET PO", "POP HL", "JP PO,nn", "EX (SP),HL", "CALL PO,nn", "PUSH HL", "AND n", "RST 20h",
    "RET PE", "JP (HL)", "JP PE,nn", "EX DE,HL", "CALL PE,nn", "", "XOR n", "RST 28h",
    "RET P", "POP AF", "JP P,nn", "DI", "CALL P,nn", "PUSH AF", "OR n", "RST 30h",
    "RET M", "LD SP,HL", "JP M,nn", "EI", "CALL M,nn", "", "CP n", "RST 38h",
};

// ED 40h-7Fh with the undocumented mirrors of NEG, RETN and IM.
constexpr std::array<std::string_view, 64> EdTemplates40 = {
    "IN B,(C)", "OUT (C),B", "SBC HL,BC", "LD (nn),BC", "NEG", "RETN", "IM 0", "LD I,A",
    "IN C,(C)", "OUT (C),C", "ADC HL,BC", "LD BC,(nn)", "NEG", "RETI", "IM 0", "LD R,A",
    "IN D,(C)", "OUT (C),D", "SBC HL,DE", "LD (nn),DE", "NEG", "RETN", "IM 1", "LD A,I",
    "IN E,(C)", "OUT (C),E", "ADC HL,DE", "LD DE,(nn)", "NEG", "RETN", "IM 2", "LD A,R",
    "IN H,(C)", "OUT (C),H", "SBC HL,HL", "LD (nn),HL", "NEG", "RETN", "IM 0", "RRD",
    "IN L,(C)", "OUT (C),L", "ADC HL,HL", "LD HL,(nn)", "NEG", "RETN", "IM 0", "RLD",
    "IN (C)", "OUT (C),0", "SBC HL,SP", "LD (nn),SP", "NEG", "RETN", "IM 1", "",
    "IN A,(C)", "OUT (C),A", "ADC HL,SP", "LD SP,(nn)", "NEG", "RETN", "IM 2", "",
};

// ED A0h-BFh: the block instructions.
constexpr std::array<std::string_view, 32> EdTemplatesA0 = {
    "LDI", "CPI", "INI", "OUTI", "", "", "", "", "LDD", "CPD", "IND", "OUTD", "", "", "", "",
    "LDIR", "CPIR", "INIR", "OTIR", "", "", "", "", "LDDR", "CPDR", "INDR", "OTDR", "", "", "", "",
};

// The CB opcodes: a group and a register field.
constexpr std::array<std::string_view, 8> Registers = {"B", "C", "D", "E", "H", "L", "(HL)", "A"};
// Shifts is indexed by y in group 0. BitGroups is indexed by group, and its entry 0 is unused
// because group 0 takes the shifts.
constexpr std::array<std::string_view, 8> Shifts = {"RLC", "RRC", "RL", "RR", "SLA", "SRA", "SLL", "SRL"};
constexpr std::array<std::string_view, 4> BitGroups = {"", "BIT", "RES", "SET"};
// Slot 6 of Registers is (HL), the memory operand.
constexpr int MemoryRegister = 6;

// The text for opcodes with an empty template, and for a DD or FD prefix before an opcode it does
// not change.
constexpr std::string_view NoOperation = "NOP*";

// Returns the text before the first space, or the whole template when it has no space ("NOP").
constexpr std::string_view MnemonicOf(std::string_view t) {
    return t.substr(0, t.find(' '));
}

// Calls f with each operand of a template ("LD A,(HL)": "A", then "(HL)").
template <class F>
constexpr void ForEachOperand(std::string_view t, F f) {
    // A template with no space has no operands. The last operand runs to the end: "LD (nn),HL"
    // gives "(nn)" and then "HL".
    size_t space = t.find(' ');
    if (space == std::string_view::npos) return;
    std::string_view rest = t.substr(space + 1);
    for (;;) {
        size_t comma = rest.find(',');
        f(rest.substr(0, comma));
        if (comma == std::string_view::npos) return;
        rest = rest.substr(comma + 1);
    }
}

constexpr bool NamesHl(std::string_view operand) {
    // Operands are matched whole, so "(nn)" does not count even though it has brackets.
    return operand == "H" || operand == "L" || operand == "HL" || operand == "(HL)";
}

// The opcodes a DD or FD prefix changes: those naming H, L, HL or (HL),
// except EX DE,HL, which keeps HL whatever the prefix.
constexpr std::array<bool, 256> IndexedOps = [] {
    // Built at compile time. For example, 21h "LD HL,ww" and E9h "JP (HL)" are marked, while 78h
    // "LD A,B" is not.
    std::array<bool, 256> indexed{};
    for (int op = 0; op < 256; ++op)
        ForEachOperand(MainTemplates[op], [&](std::string_view o) { indexed[op] |= NamesHl(o) && op != 0xEB; });
    return indexed;
}();

// The main template with HL taken over by the index register: (HL) becomes
// (IX+d) (and H and L beside it stay), HL becomes IX, H and L become IXH and
// IXL. JP (HL) jumps to IX itself.
std::string IndexTemplate(std::string_view main, std::string_view ix) {
    std::string_view mnemonic = MnemonicOf(main);
    // When (HL) is present, H and L stay as they are: "LD H,(HL)" becomes "LD H,(IX+d)", while "LD
    // H,n" becomes "LD IXH,n".
    bool memory = main.find("(HL)") != std::string_view::npos;
    std::string out(mnemonic);
    char separator = ' ';
    ForEachOperand(main, [&](std::string_view o) {
        out += separator;
        separator = ',';
        if (o == "(HL)") {
            out += '(';
            out += ix;
            out += mnemonic == "JP" ? ")" : "+d)";
        } else if (o == "HL" || (!memory && (o == "H" || o == "L"))) {
            out += ix;
            if (o != "HL") out += o;
        } else {
            out += o;
        }
    });
    return out;
}

// A CB opcode on memoryOperand for (HL). After DD or FD, a register field
// other than (HL) also receives the result, except for BIT.
std::string CbTemplate(uint8_t op, std::string_view memoryOperand, bool indexed) {
    // Two top bits give the group, the middle three give the shift or bit number, and the low
    // three give the register. For example, CB 46h is group 1, y 0, reg 6, which renders as "BIT
    // 0,(HL)".
    int group = op >> 6, y = (op >> 3) & 7, reg = op & 7;
    std::string out(group == 0 ? Shifts[y] : BitGroups[group]);
    out += ' ';
    if (group != 0) {
        out += static_cast<char>('0' + y);
        out += ',';
    }
    if (!indexed) {
        out += Registers[reg];
        return out;
    }
    out += memoryOperand;
    // BIT (group 1) only reads, so it never names a second register. DD CB d 10h renders as "RL
    // (IX+d),B", but 16h renders as "RL (IX+d)".
    if (group != 1 && reg != MemoryRegister) {
        out += ',';
        out += Registers[reg];
    }
    return out;
}

std::string_view EdTemplate(uint8_t op) {
    if (op >= 0x40 && op < 0x80) return EdTemplates40[op - 0x40];
    if (op >= 0xA0 && op < 0xC0) return EdTemplatesA0[op - 0xA0];
    // Any other ED opcode gets an empty template, which Plain turns into NOP* two bytes long.
    return {};
}

using Bytes = std::array<uint8_t, MaxInstructionLength>;

struct Decoded {
    std::string pattern;   // the template
    // The index in the instruction's bytes where operand bytes start.
    int operandAt = 1;     // where its operand bytes start
    int length = 1;
};

int OperandBytes(std::string_view t) {
    // Only the lowercase operand letters are counted, so "RST 38h" and "IXH" count 0. "LD
    // (IX+d),n" counts 2.
    return static_cast<int>(std::count_if(t.begin(), t.end(), [](char c) { return c == 'n' || c == 'w' || c == 'e' || c == 'd'; }));
}

Decoded Plain(std::string_view t, int operandAt) {
    if (t.empty()) t = NoOperation;
    return {std::string(t), operandAt, operandAt + OperandBytes(t)};
}

Decoded Decode(const Bytes& b) {
    switch (b[0]) {
    // CB instructions take no operand bytes and are always 2 bytes long.
    case 0xCB: return {CbTemplate(b[1], "", false), 2, 2};
    // ED operands follow the second byte: "LD (nn),BC" is 4 bytes long.
    case 0xED: return Plain(EdTemplate(b[1]), 2);
    case 0xDD:
    case 0xFD: {
        std::string_view ix = b[0] == 0xDD ? "IX" : "IY";
        // The displacement is in b[2], where operandAt 2 reads it, and the opcode is in b[3]. The
        // instruction is 4 bytes long.
        if (b[1] == 0xCB) return {CbTemplate(b[3], "(" + std::string(ix) + "+d)", true), 2, 4};
        // The prefix alone is one byte, so the next instruction is decoded from the byte after it.
        if (!IndexedOps[b[1]]) return Plain(NoOperation, 1);
        return Plain(IndexTemplate(MainTemplates[b[1]], ix), 2);
    }
    default: return Plain(MainTemplates[b[0]], 1);
    }
}

// Hexadecimal as assemblers take it: a leading 0 before a letter, then h.
void AppendHex(std::string& out, unsigned value, int digits) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    char text[8];
    // Digits are filled from the right, and value's higher digits are dropped beyond digits. text
    // holds at most 8.
    for (int i = digits - 1; i >= 0; --i, value >>= 4) text[i] = Digits[value & 15];
    // C000h printed with 4 digits becomes "0C000h", while 12h stays "12h".
    if (text[0] > '9') out += '0';
    out.append(text, digits);
    out += 'h';
}

void AppendAddress(std::string& out, uint16_t address, const AddressNamer& namer, Naming naming) {
    // A name from the namer is used when it is not empty; otherwise the address is written in hex.
    if (namer) {
        std::string name = namer(address, naming);
        if (!name.empty()) {
            out += name;
            return;
        }
    }
    AppendHex(out, address, 4);
}

std::string Render(const Decoded& d, const Bytes& b, uint16_t address, const AddressNamer& namer) {
    std::string out;
    int at = d.operandAt;
    const std::string& t = d.pattern;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        // A doubled n or w is one little-endian word. nn addresses are named by Nearest, and ww
        // immediates only by Exact.
        if ((c == 'n' || c == 'w') && i + 1 < t.size() && t[i + 1] == c) {
            AppendAddress(out, static_cast<uint16_t>(b[at] | b[at + 1] << 8), namer,
                          c == 'n' ? Naming::Nearest : Naming::Exact);
            at += 2;
            ++i;
        } else if (c == 'n') {
            AppendHex(out, b[at++], 2);
        } else if (c == 'e') {
            // The target is the address of the next instruction plus the signed offset. JR at
            // 8000h with FEh gives 8000h + 2 - 2 = 8000h.
            AppendAddress(out, static_cast<uint16_t>(address + d.length + static_cast<int8_t>(b[at++])), namer,
                          Naming::Nearest);
        } else if (c == 'd') {
            int displacement = static_cast<int8_t>(b[at++]);
            // The '+' just copied from "+d" is replaced, so FFh renders as "(IX-01h)".
            if (displacement < 0) out.back() = '-';
            AppendHex(out, static_cast<unsigned>(displacement < 0 ? -displacement : displacement), 2);
        } else {
            out += c;
        }
    }
    return out;
}

Bytes FirstBytes(std::span<const uint8_t> bytes) {
    // Fewer bytes than an instruction's maximum are padded with zeros, so decoding never reads
    // past the span.
    Bytes b{};
    std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), b.size()), b.begin());
    return b;
}

}  // namespace

Instruction Disassemble(std::span<const uint8_t> bytes, uint16_t address, const AddressNamer& namer) {
    Bytes b = FirstBytes(bytes);
    Decoded d = Decode(b);
    return {d.length, Render(d, b, address, namer)};
}

Instruction Disassemble(const ByteReader& read, uint16_t address, const AddressNamer& namer) {
    Bytes b;
    // Addresses wrap at FFFFh back to 0.
    for (int i = 0; i < MaxInstructionLength; ++i) b[i] = read(static_cast<uint16_t>(address + i));
    return Disassemble(b, address, namer);
}

int InstructionLength(std::span<const uint8_t> bytes) {
    return Decode(FirstBytes(bytes)).length;
}

// The method tries each start from count times MaxInstructionLength bytes back down to one byte
// back, decoding forward. It keeps the run that lands exactly on address with the most
// instructions; on a tie the earlier, farther start stays.
std::vector<uint16_t> InstructionsBefore(const ByteReader& read, uint16_t address, int count) {
    std::vector<uint16_t> best;
    // An empty result is returned for a count of zero or less. It is also empty when no start
    // lands exactly on address.
    if (count <= 0) return best;
    const int window = count * MaxInstructionLength;
    for (int back = window; back >= 1; --back) {
        std::vector<uint16_t> run;
        int at = -back;
        while (at < 0) {
            run.push_back(uint16_t(address + at));
            Bytes b;
            for (int i = 0; i < MaxInstructionLength; ++i) b[i] = read(uint16_t(address + at + i));
            at += Decode(b).length;
        }
        if (at == 0 && run.size() > best.size()) best = std::move(run);
    }
    // Only the last count instructions, the ones nearest to address, are kept.
    if (best.size() > size_t(count)) best.erase(best.begin(), best.end() - count);
    return best;
}

}  // namespace debugger
