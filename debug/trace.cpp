// SPDX-License-Identifier: GPL-3.0-or-later
#include "debug/trace.h"

#include <cinttypes>

#include "debug/disassembler.h"
#include "debug/machine_context.h"
#include "debug/numbers.h"
#include "machine/machine.h"

namespace debugger {

namespace {

constexpr size_t BufferSize = 1 << 20;

}  // namespace

bool ParseTraceRequest(const std::string& text, TraceRequest& out, std::string& error) {
    const size_t first = text.find(':');
    const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    TraceRequest r;
    uint32_t from = 0, count = 0;
    if (second == std::string::npos || !ParseDecimal(text.substr(0, first), UINT32_MAX, from) || from == 0 ||
        !ParseDecimal(text.substr(first + 1, second - first - 1), MostTraceLines, count) || count == 0 ||
        second + 1 >= text.size()) {
        error = "--trace " + text + ": not FROM:COUNT:FILE with a frame from 1 and a count from 1 to " +
                std::to_string(MostTraceLines);
        return false;
    }
    r.fromFrame = from;
    r.count = count;
    r.path = text.substr(second + 1);
    out = std::move(r);
    return true;
}

std::unique_ptr<TraceWriter> TraceWriter::Open(const TraceRequest& request, const SymbolTable& symbols,
                                               std::string& error) {
    std::unique_ptr<TraceWriter> writer(new TraceWriter(request, symbols));
    if (!BeginReplacement(writer->output_, request.path.c_str())) {
        error = "--trace: cannot write " + request.path + ": " + writer->output_.problem;
        return nullptr;
    }
    writer->file_ = writer->output_.file;
    std::setvbuf(writer->file_, writer->buffer_.get(), _IOFBF, BufferSize);
    return writer;
}

TraceWriter::TraceWriter(const TraceRequest& request, const SymbolTable& symbols)
    : request_(request), symbols_(symbols), buffer_(new char[BufferSize]) {}

TraceWriter::~TraceWriter() {
    if (file_) AbandonReplacement(output_);
}

void TraceWriter::Write(const Machine& m, uint64_t frame, uint16_t pc) {
    const MachineContext context(m);
    uint8_t bytes[MaxInstructionLength];
    for (int i = 0; i < MaxInstructionLength; ++i) bytes[i] = context.Peek(uint16_t(pc + i));
    const Instruction instruction = Disassemble(bytes, pc, symbols_.Symbols().empty() ? AddressNamer{} : NamerOf(symbols_));
    char hex[3 * MaxInstructionLength + 1] = {};
    for (int i = 0; i < instruction.length; ++i) std::snprintf(hex + 3 * i, 4, "%02X ", bytes[i]);
    const Z80Cpu& c = m.cpu.regs;
    const std::string label = symbols_.Symbols().empty() ? std::string() : symbols_.NameOf(pc);
    std::fprintf(file_, "%" PRIu64 " %04X %-16s %-12s %-22s AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X SP=%04X\n",
                 frame, pc, label.c_str(), hex, instruction.text.c_str(), c.AF.w, c.BC.w, c.DE.w, c.HL.w, c.IX.w,
                 c.IY.w, c.SP.w);
    ++written_;
}

bool TraceWriter::Close(std::string& error) {
    if (!file_) return true;
    file_ = nullptr;
    if (CommitReplacement(output_, false)) return true;
    error = "--trace: could not write " + request_.path + ": " + output_.problem;
    return false;
}

}  // namespace debugger
