// SPDX-License-Identifier: GPL-3.0-or-later
// The debug adapter takes whatever an editor sends: every request, with
// arguments of the wrong type, missing or out of range, gets one response
// and leaves the machine as it was.
#include "debug/dap/dap_adapter.h"

#include <gtest/gtest.h>

#include "tests/machine/machine_fixture.h"

TEST(DapAdapter, AnswersEveryRequestWhateverItsArguments) {
    machine_test::MachineUnderTest t;
    Machine& m = t.m;
    std::vector<dap::Json> sent;
    dap::Adapter adapter([&](const dap::Json& message) { sent.push_back(message); });
    m.debug = &adapter.Session();
    const char* commands[] = {"setBreakpoints", "setInstructionBreakpoints", "dataBreakpointInfo",
                              "setDataBreakpoints", "setExceptionBreakpoints", "threads", "stackTrace",
                              "scopes", "variables", "evaluate", "readMemory", "writeMemory", "disassemble",
                              "unknownRequest"};
    const dap::Json arguments[] = {
        nullptr, 5, "text", dap::Json::array({1, 2}), dap::Json::object(),
        {{"breakpoints", "no"}, {"source", 3}, {"memoryReference", 7}, {"count", -5}},
        {{"breakpoints", {1, "x", nullptr, {{"line", "7"}}, {{"line", -3}}, {{"instructionReference", 12}}}},
         {"source", {{"path", 4}}}},
        {{"memoryReference", "0xFFFF"}, {"offset", -70000}, {"count", 1000000000}, {"data", "%%%"}},
        {{"memoryReference", "ram:999@0x10"}, {"instructionOffset", -100000}, {"instructionCount", 100000}},
        {{"expression", "peek(("}, {"name", ""}, {"variablesReference", 99}},
    };
    const Z80Cpu before = m.cpu.regs;
    int seq = 0;
    for (const char* command : commands) {
        for (const dap::Json& a : arguments) {
            const size_t count = sent.size();
            dap::Json request = {{"seq", ++seq}, {"type", "request"}, {"command", command}};
            if (!a.is_null()) request["arguments"] = a;
            EXPECT_EQ(adapter.Serve(m, request, true), dap::Next::Wait) << request.dump();
            size_t responses = 0;
            for (size_t i = count; i < sent.size(); ++i)
                responses += sent[i].value("type", "") == "response" && sent[i].value("request_seq", 0) == seq;
            EXPECT_EQ(responses, 1u) << request.dump();
        }
    }
    EXPECT_EQ(m.cpu.regs.PC.w, before.PC.w);
    EXPECT_EQ(m.cpu.regs.SP.w, before.SP.w);
    // A request that is no object's worth: no command at all.
    EXPECT_EQ(adapter.Serve(m, dap::Json::object(), true), dap::Next::Wait);
    m.debug = nullptr;
}
