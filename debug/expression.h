// SPDX-License-Identifier: GPL-3.0-or-later
// The debugger's expressions: conditions of breakpoints and watchpoints, and
// addresses. An expression is parsed once, when the user gives it, into a
// small program; evaluating it never allocates and never fails.
//
// The language (C's operators and precedence):
// - Numbers: 123, 0x7B, 7Bh (first character a digit: 0FFh), $7B, #7B,
//   0b1010, 1010b.
// - Registers, in any case: A F B C D E H L, AF BC DE HL IX IY SP PC, I R,
//   IXH IXL IYH IYL, and the shadow set AF' BC' DE' HL'.
// - Flags, 0 or 1: SF ZF HF PF (also VF, the parity/overflow flag) NF CF.
// - Symbols from the symbol files, by their names as written there; a
//   register's or flag's name means the register (or flag).
// - peek(a) and peek16(a) (little-endian) read the processor's memory as it
//   is mapped now, vpeek(a) the video memory.
// - Unary - + ~ !, then * / %, + -, << >>, < <= > >=, == !=, &, ^, |, &&, ||,
//   and parentheses.
// Values are 32-bit signed integers that wrap around. Division and remainder
// by zero give 0. A shift by a count outside 0..31 gives 0 (<<) or the sign
// (>>, which shifts arithmetically). Comparisons and logical operators give 0
// or 1; && and || evaluate both sides, which is safe because nothing an
// expression reads has side effects.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace debugger {

// The register values an expression reads: the pairs, and I and R (whose
// values stay below 100h). The single registers and flags are taken from them.
enum class RegisterId : uint8_t { AF, BC, DE, HL, IX, IY, SP, PC, AF2, BC2, DE2, HL2, I, R };

// What an expression sees of the machine. Nothing here may change the
// machine: a peek must not reach a mapper or an I/O port.
class ExpressionContext {
public:
    virtual ~ExpressionContext() = default;
    virtual uint16_t Register(RegisterId r) const = 0;
    virtual uint8_t Peek(uint16_t address) const = 0;
    // address is whatever the expression computed: the context wraps it to
    // its video memory's size.
    virtual uint8_t VramPeek(uint32_t address) const = 0;
};

// A symbol's value, or nothing for an unknown name.
using SymbolResolver = std::function<std::optional<int32_t>(std::string_view name)>;

class Expression {
public:
    // The expression in text; symbols are looked up now, through symbols
    // (which may be empty: no symbols). On a mistake it returns nothing and
    // error says what and where: "column 5: unknown symbol 'scroe'".
    static std::optional<Expression> Parse(std::string_view text, const SymbolResolver& symbols,
                                           std::string& error);

    int32_t Evaluate(const ExpressionContext& context) const;
    // The value of an expression that reads no register, flag or memory;
    // nothing for one that does.
    std::optional<int32_t> ConstantValue() const;
    const std::string& Text() const { return text_; }

    // One step of the program, which runs on a stack of values.
    struct Step {
        uint8_t op;
        int32_t operand;
    };
    static constexpr int MaxStack = 64;

private:
    std::string text_;
    std::vector<Step> program_;
};

}  // namespace debugger
