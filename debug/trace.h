// SPDX-License-Identifier: GPL-3.0-or-later
// The instruction trace (--trace FROM:COUNT:FILE): from the start of frame
// FROM, one line for each of COUNT instructions, as it is about to run:
//   frame  PC  symbol+offset  bytes  disassembly  registers
// The lines go into a new file beside the target, which takes the target's
// name when the writer is closed: a run cut short leaves no half trace.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "debug/symbols.h"
#include "platform/replacement_file.h"

struct Machine;

namespace debugger {

struct TraceRequest {
    uint64_t fromFrame = 1;
    uint64_t count = 0;
    std::string path;
};

constexpr uint64_t MostTraceLines = 1'000'000'000;

// "FROM:COUNT:FILE": false with a message for anything else.
bool ParseTraceRequest(const std::string& text, TraceRequest& out, std::string& error);

class TraceWriter {
public:
    // Null, with a message naming the file, when it cannot be created.
    static std::unique_ptr<TraceWriter> Open(const TraceRequest& request, const SymbolTable& symbols,
                                             std::string& error);
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    // Whether the instruction about to run in this frame is to be traced.
    bool Wants(uint64_t frame) const { return frame >= request_.fromFrame && written_ < request_.count; }
    // Whether every line asked for is written.
    bool Done() const { return written_ >= request_.count; }
    // The line of the instruction at pc, the registers as it finds them.
    void Write(const Machine& m, uint64_t frame, uint16_t pc);
    // Puts the file in place: false, with a message, when the writes failed
    // (a full disk).
    bool Close(std::string& error);
    uint64_t Written() const { return written_; }

private:
    TraceWriter(const TraceRequest& request, const SymbolTable& symbols);
    TraceRequest request_;
    const SymbolTable& symbols_;
    ReplacementFile output_;
    std::FILE* file_ = nullptr;
    uint64_t written_ = 0;
    std::unique_ptr<char[]> buffer_;
};

}  // namespace debugger
