// SPDX-License-Identifier: GPL-3.0-or-later
#include "debug/expression.h"

#include <cctype>
#include <cstdint>

#include "debug/numbers.h"

namespace debugger {
namespace {

enum Op : uint8_t {
    Constant, Pair, High, Low, Flag,   // push a value
    Peek, Peek16, VPeek, Identity, Negate, Complement, Not,   // change the top value
    // take the top two values and push one
    Mul, Div, Mod, Add, Sub, Shl, Shr, Lt, Le, Gt, Ge, Eq, Ne, BitAnd, BitXor, BitOr, And, Or,
};

struct Name {
    std::string_view name;   // upper case
    Op op;
    int32_t operand;
};

constexpr int32_t Id(RegisterId r) {
    return static_cast<int32_t>(r);
}

using enum RegisterId;
constexpr Name Registers[] = {
    {"A", High, Id(AF)},     {"F", Low, Id(AF)},      {"B", High, Id(BC)},    {"C", Low, Id(BC)},
    {"D", High, Id(DE)},     {"E", Low, Id(DE)},      {"H", High, Id(HL)},    {"L", Low, Id(HL)},
    {"AF", Pair, Id(AF)},    {"BC", Pair, Id(BC)},    {"DE", Pair, Id(DE)},   {"HL", Pair, Id(HL)},
    {"IX", Pair, Id(IX)},    {"IY", Pair, Id(IY)},    {"SP", Pair, Id(SP)},   {"PC", Pair, Id(PC)},
    {"I", Pair, Id(I)},      {"R", Pair, Id(R)},      {"IXH", High, Id(IX)},  {"IXL", Low, Id(IX)},
    {"IYH", High, Id(IY)},   {"IYL", Low, Id(IY)},    {"AF'", Pair, Id(AF2)}, {"BC'", Pair, Id(BC2)},
    {"DE'", Pair, Id(DE2)},  {"HL'", Pair, Id(HL2)},  {"SF", Flag, 0x80},     {"ZF", Flag, 0x40},
    {"HF", Flag, 0x10},      {"PF", Flag, 0x04},      {"VF", Flag, 0x04},     {"NF", Flag, 0x02},
    {"CF", Flag, 0x01},
};

constexpr Name Functions[] = {{"PEEK", Peek, 0}, {"PEEK16", Peek16, 0}, {"VPEEK", VPeek, 0}};

// The binary operators, longest first so that "<<" is not read as "<";
// level 0 binds least.
struct BinaryOperator {
    std::string_view text;
    Op op;
    int level;
};
constexpr BinaryOperator BinaryOperators[] = {
    {"||", Or, 0},  {"&&", And, 1}, {"==", Eq, 5}, {"!=", Ne, 5},  {"<=", Le, 6}, {">=", Ge, 6},
    {"<<", Shl, 7}, {">>", Shr, 7}, {"|", BitOr, 2}, {"^", BitXor, 3}, {"&", BitAnd, 4}, {"<", Lt, 6},
    {">", Gt, 6},   {"+", Add, 8},  {"-", Sub, 8},  {"*", Mul, 9},  {"/", Div, 9},  {"%", Mod, 9},
};
constexpr int TightestLevel = 9;

constexpr Name UnaryOperators[] = {{"-", Negate, 0}, {"+", Identity, 0}, {"~", Complement, 0}, {"!", Not, 0}};

constexpr size_t MaxText = 1000;
constexpr int MaxNesting = 64;

template <size_t N>
const Name* Find(const Name (&table)[N], std::string_view name) {
    for (const Name& n : table)
        if (SameName(name, n.name)) return &n;
    return nullptr;
}

bool IsNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '@' || c == '?';
}

bool IsNameChar(char c) {
    return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '$';
}

class Parser {
public:
    Parser(std::string_view text, const SymbolResolver& symbols, std::vector<Expression::Step>& program)
        : text_(text), symbols_(symbols), program_(program) {}

    bool Run(std::string& error) {
        bool ok = Binary(0);
        if (ok) {
            SkipSpaces();
            if (pos_ < text_.size()) ok = Fail("unexpected '" + std::string(1, text_[pos_]) + "'", pos_);
        }
        if (!ok) error = error_;
        return ok;
    }

private:
    std::string_view text_;
    const SymbolResolver& symbols_;
    std::vector<Expression::Step>& program_;
    size_t pos_ = 0;
    int depth_ = 0;   // values on the stack after the steps so far
    int nesting_ = 0;
    std::string error_;

    bool Fail(const std::string& message, size_t at) {
        error_ = "column " + std::to_string(at + 1) + ": " + message;
        return false;
    }

    void SkipSpaces() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }

    bool Emit(Op op, int32_t operand = 0) {
        program_.push_back({op, operand});
        if (op < Peek) ++depth_;
        else if (op >= Mul) --depth_;
        if (depth_ > Expression::MaxStack) return Fail("expression nested too deeply", pos_);
        return true;
    }

    const BinaryOperator* BinaryAt(int level) {
        SkipSpaces();
        std::string_view rest = text_.substr(pos_);
        for (const BinaryOperator& b : BinaryOperators)
            if (rest.starts_with(b.text)) return b.level == level ? &b : nullptr;
        return nullptr;
    }

    bool Binary(int level) {
        if (level > TightestLevel) return Unary();
        if (!Binary(level + 1)) return false;
        while (const BinaryOperator* b = BinaryAt(level)) {
            pos_ += b->text.size();
            if (!Binary(level + 1) || !Emit(b->op)) return false;
        }
        return true;
    }

    bool Nested(size_t at) {
        if (++nesting_ > MaxNesting) return Fail("expression nested too deeply", at);
        return true;
    }

    bool Unary() {
        SkipSpaces();
        size_t at = pos_;
        if (!Nested(at)) return false;
        bool ok;
        const Name* u = pos_ < text_.size() ? Find(UnaryOperators, text_.substr(pos_, 1)) : nullptr;
        if (u) {
            ++pos_;
            ok = Unary() && Emit(u->op);
        } else {
            ok = Primary();
        }
        --nesting_;
        return ok;
    }

    bool Primary() {
        SkipSpaces();
        if (pos_ >= text_.size()) return Fail("a value is missing", pos_);
        char c = text_[pos_];
        if (c == '(') {
            size_t open = pos_++;
            return Binary(0) && Expect(')', open);
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '$' || c == '#') return Number();
        if (IsNameStart(c)) return Identifier();
        return Fail("unexpected '" + std::string(1, c) + "'", pos_);
    }

    bool Expect(char c, size_t open) {
        SkipSpaces();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return Fail(std::string("'") + c + "' missing for the '(' at column " + std::to_string(open + 1), pos_);
    }

    std::string_view Token(size_t start) {
        size_t end = start;
        while (end < text_.size() && IsNameChar(text_[end])) ++end;
        return text_.substr(start, end - start);
    }

    bool Number() {
        size_t at = pos_;
        std::string_view token = text_.substr(at, 1 + Token(at + 1).size());
        pos_ = at + token.size();
        uint32_t value;
        if (!ParseNumber(token, value)) return Fail("bad number '" + std::string(token) + "'", at);
        return Emit(Constant, static_cast<int32_t>(value));
    }

    bool Identifier() {
        size_t at = pos_;
        std::string_view name = Token(at);
        pos_ = at + name.size();
        SkipSpaces();
        bool call = pos_ < text_.size() && text_[pos_] == '(';
        if (const Name* f = call ? Find(Functions, name) : nullptr) {
            size_t open = pos_++;
            return Binary(0) && Expect(')', open) && Emit(f->op);
        }
        if (pos_ < text_.size() && text_[pos_] == '\'' && pos_ == at + name.size()) {
            std::string shadow = std::string(name) + "'";
            if (const Name* r = Find(Registers, shadow)) {
                ++pos_;
                return Emit(r->op, r->operand);
            }
        }
        if (const Name* r = Find(Registers, name)) return Emit(r->op, r->operand);
        std::optional<int32_t> value = symbols_ ? symbols_(name) : std::nullopt;
        if (!value) return Fail("unknown symbol '" + std::string(name) + "'", at);
        return Emit(Constant, *value);
    }
};

// Division as C has it, but total: by zero gives 0, and the one quotient
// that does not fit wraps.
int32_t Divide(int32_t a, int32_t b, bool remainder) {
    if (b == 0) return 0;
    if (a == INT32_MIN && b == -1) return remainder ? 0 : INT32_MIN;
    return remainder ? a % b : a / b;
}

int32_t ShiftLeft(int32_t a, int32_t count) {
    if (count < 0 || count > 31) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(a) << count);
}

int32_t ShiftRight(int32_t a, int32_t count) {
    if (count < 0 || count > 31) return a < 0 ? -1 : 0;
    return a >> count;
}

int32_t Wrap(uint32_t v) {
    return static_cast<int32_t>(v);
}

int32_t Binary(Op op, int32_t a, int32_t b) {
    uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    switch (op) {
    case Mul: return Wrap(ua * ub);
    case Div: return Divide(a, b, false);
    case Mod: return Divide(a, b, true);
    case Add: return Wrap(ua + ub);
    case Sub: return Wrap(ua - ub);
    case Shl: return ShiftLeft(a, b);
    case Shr: return ShiftRight(a, b);
    case Lt: return a < b;
    case Le: return a <= b;
    case Gt: return a > b;
    case Ge: return a >= b;
    case Eq: return a == b;
    case Ne: return a != b;
    case BitAnd: return a & b;
    case BitXor: return a ^ b;
    case BitOr: return a | b;
    case And: return a && b;
    case Or: return a || b;
    default: return 0;
    }
}

}  // namespace

std::optional<Expression> Expression::Parse(std::string_view text, const SymbolResolver& symbols,
                                            std::string& error) {
    if (text.size() > MaxText) {
        error = "column " + std::to_string(MaxText + 1) + ": expression longer than " + std::to_string(MaxText) +
                " characters";
        return std::nullopt;
    }
    Expression e;
    e.text_ = text;
    if (!Parser(text, symbols, e.program_).Run(error)) return std::nullopt;
    return e;
}

namespace {

// What a constant expression is evaluated on: it reads nothing.
class NothingToRead : public ExpressionContext {
public:
    uint16_t Register(RegisterId) const override { return 0; }
    uint8_t Peek(uint16_t) const override { return 0; }
    uint8_t VramPeek(uint32_t) const override { return 0; }
};

}  // namespace

std::optional<int32_t> Expression::ConstantValue() const {
    for (const Step& s : program_)
        if (s.op != Constant && s.op < Identity) return std::nullopt;
    return Evaluate(NothingToRead());
}

int32_t Expression::Evaluate(const ExpressionContext& context) const {
    int32_t stack[MaxStack];
    int top = -1;
    for (const Step& s : program_) {
        Op op = static_cast<Op>(s.op);
        auto reg = [&] { return context.Register(static_cast<RegisterId>(s.operand)); };
        switch (op) {
        case Constant: stack[++top] = s.operand; break;
        case Pair: stack[++top] = reg(); break;
        case High: stack[++top] = reg() >> 8; break;
        case Low: stack[++top] = reg() & 0xFF; break;
        case Flag: stack[++top] = (context.Register(RegisterId::AF) & s.operand) != 0; break;
        case Peek: stack[top] = context.Peek(static_cast<uint16_t>(stack[top])); break;
        case Peek16: {
            uint16_t a = static_cast<uint16_t>(stack[top]);
            stack[top] = context.Peek(a) | context.Peek(static_cast<uint16_t>(a + 1)) << 8;
            break;
        }
        case VPeek: stack[top] = context.VramPeek(static_cast<uint32_t>(stack[top])); break;
        case Identity: break;
        case Negate: stack[top] = Wrap(0u - static_cast<uint32_t>(stack[top])); break;
        case Complement: stack[top] = ~stack[top]; break;
        case Not: stack[top] = !stack[top]; break;
        default:
            --top;
            stack[top] = Binary(op, stack[top], stack[top + 1]);
            break;
        }
    }
    return top == 0 ? stack[0] : 0;
}

}  // namespace debugger
