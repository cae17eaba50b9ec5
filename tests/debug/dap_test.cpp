// SPDX-License-Identifier: GPL-3.0-or-later
// tavo-headless as a debug adapter, driven by a client of our own as an
// editor drives it: over standard input and output and over a loopback
// socket, on the C cartridge built by sdcc (count(): frames++ on line 17,
// total += frames on line 18, once a frame).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "debug/dap/dap_messages.h"
#include "debug/symbols.h"
#include "tests/support/dap_client.h"

using dap::Json;

namespace {

const std::string Rom = TAVO_TEST_ROM_DIR "/c_counter";

uint16_t CodeOfLine(int line) {
    debugger::SymbolTable symbols;
    debugger::SymbolFileReport report;
    std::string error;
    EXPECT_TRUE(symbols.Load(Rom + ".cdb", report, error)) << error;
    uint16_t address = 0;
    for (const debugger::SourceLine& l : symbols.SourceLines())
        if (l.line == line) address = l.address;
    return address;
}

// Initialize and launch, then breakpoints and the end of the configuration.
void Start(DapClient& c, const std::function<void()>& configure) {
    ASSERT_TRUE(c.Connected());
    c.Send("initialize", {{"adapterID", "tavo"}});
    const Json capabilities = c.Response("initialize");
    ASSERT_FALSE(capabilities.is_null());
    EXPECT_TRUE(capabilities["body"].value("supportsDataBreakpoints", false));
    EXPECT_TRUE(capabilities["body"].value("supportsDisassembleRequest", false));
    EXPECT_TRUE(capabilities["body"].value("supportsStepBack", false));
    c.Send("launch", {{"program", Rom + ".rom"}, {"symbols", {Rom + ".cdb"}}, {"args", {"-verbose", "0"}}});
    ASSERT_TRUE(c.Response("launch").value("success", false));
    ASSERT_FALSE(c.Event("initialized").is_null());
    configure();
    c.Send("configurationDone");
    ASSERT_TRUE(c.Response("configurationDone").value("success", false));
}

Json TopFrame(DapClient& c) {
    c.Send("stackTrace", {{"threadId", 1}});
    const Json trace = c.Response("stackTrace");
    return trace.is_null() ? Json() : trace["body"]["stackFrames"][0];
}

// The registers' scope as names and values.
Json Registers(DapClient& c) {
    c.Send("variables", {{"variablesReference", 1}});
    Json values = Json::object();
    const Json response = c.Response("variables");
    for (const Json& v : response["body"]["variables"]) values[v.value("name", "")] = v.value("value", "");
    return values;
}

unsigned Address(const Json& reference) {
    return unsigned(std::stoul(reference.get<std::string>(), nullptr, 16));
}

}  // namespace

TEST(DebugAdapter, StepsWatchesAndReadsOverStandardInputAndOutput) {
    const uint16_t line18 = CodeOfLine(18), line19 = CodeOfLine(19);
    ASSERT_TRUE(line18 && line19);
    DapClient c({"--dap", "-"});
    Start(c, [&] {
        c.Send("setBreakpoints", {{"source", {{"path", "/home/me/game/src/c_counter.c"}}},
                                  {"breakpoints", {{{"line", 18}}}}});
        const Json set = c.Response("setBreakpoints");
        ASSERT_EQ(set["body"]["breakpoints"].size(), 1u);
        EXPECT_TRUE(set["body"]["breakpoints"][0].value("verified", false));
        EXPECT_EQ(Address(set["body"]["breakpoints"][0]["instructionReference"]), line18);
    });
    // The breakpoint on the C line, the frame on that line.
    EXPECT_EQ(c.Event("stopped")["body"].value("reason", ""), "breakpoint");
    Json frame = TopFrame(c);
    EXPECT_EQ(frame.value("line", 0), 18);
    EXPECT_EQ(frame["source"].value("name", ""), "c_counter.c");
    EXPECT_EQ(Address(frame["instructionPointerReference"]), line18);
    // next: the following line.
    c.Send("next", {{"threadId", 1}});
    EXPECT_EQ(c.Event("stopped")["body"].value("reason", ""), "step");
    frame = TopFrame(c);
    EXPECT_EQ(frame.value("line", 0), 19);
    EXPECT_EQ(Address(frame["instructionPointerReference"]), line19);
    // The registers, a global's value, and RAM.
    c.Send("variables", {{"variablesReference", 1}});
    bool pcShown = false;
    const Json registers = c.Response("variables");
    for (const Json& v : registers["body"]["variables"])
        pcShown |= v.value("name", "") == "PC" && Address(v["value"]) == line19;
    EXPECT_TRUE(pcShown);
    c.Send("readMemory", {{"memoryReference", "0xC000"}, {"count", 3}});
    std::string ram;
    ASSERT_TRUE(dap::DecodeBase64(c.Response("readMemory")["body"].value("data", ""), ram));
    ASSERT_EQ(ram.size(), 3u);
    EXPECT_GE(uint8_t(ram[0]), 1);   // frames counted
    c.Send("evaluate", {{"expression", "peek16(_total)"}});
    const unsigned total = uint8_t(ram[1]) | uint8_t(ram[2]) << 8;
    char result[32];
    std::snprintf(result, sizeof result, "%u (0x%X)", total, total);
    EXPECT_EQ(c.Response("evaluate")["body"].value("result", ""), result);
    // A write through the adapter lands in RAM.
    c.Send("writeMemory", {{"memoryReference", "0xC000"}, {"data", dap::EncodeBase64("\x40")}});
    EXPECT_EQ(c.Response("writeMemory")["body"].value("bytesWritten", 0), 1);
    c.Send("readMemory", {{"memoryReference", "0xC000"}, {"count", 1}});
    EXPECT_EQ(c.Response("readMemory")["body"].value("data", ""), dap::EncodeBase64("\x40"));
    // The disassembly runs on into the program counter.
    c.Send("disassemble", {{"memoryReference", "0x4034"}, {"instructionOffset", -2}, {"instructionCount", 4}});
    const Json listing = c.Response("disassemble")["body"]["instructions"];
    ASSERT_EQ(listing.size(), 4u);
    EXPECT_EQ(Address(listing[2]["address"]), line19);
    // A data breakpoint on the total instead of the line: it stops after the
    // instruction of line 18 that writes it, which the description names.
    c.Send("setBreakpoints", {{"source", {{"name", "c_counter.c"}}}, {"breakpoints", Json::array()}});
    c.Response("setBreakpoints");
    c.Send("dataBreakpointInfo", {{"name", "_total"}});
    const std::string id = c.Response("dataBreakpointInfo")["body"].value("dataId", "");
    EXPECT_EQ(id, "0xC001");
    c.Send("setDataBreakpoints", {{"breakpoints", {{{"dataId", id}, {"accessType", "write"}}}}});
    EXPECT_TRUE(c.Response("setDataBreakpoints")["body"]["breakpoints"][0].value("verified", false));
    c.Send("continue", {{"threadId", 1}});
    const Json hit = c.Event("stopped");
    EXPECT_EQ(hit["body"].value("reason", ""), "data breakpoint");
    const std::string description = hit["body"].value("description", "");
    const size_t at = description.find(" PC=");
    ASSERT_NE(at, std::string::npos) << description;
    const unsigned writer = unsigned(std::stoul(description.substr(at + 4, 4), nullptr, 16));
    EXPECT_GE(writer, line18) << description;
    EXPECT_LT(writer, line19) << description;
    // Back in time: from the next frame's write back to this one, with the
    // registers it had; a step forward and a step back come to the same.
    const Json atHit = Registers(c);
    c.Send("continue", {{"threadId", 1}});
    EXPECT_EQ(c.Event("stopped")["body"].value("reason", ""), "data breakpoint");
    EXPECT_NE(Registers(c), atHit);
    c.Send("reverseContinue", {{"threadId", 1}});
    const Json back = c.Event("stopped");
    EXPECT_EQ(back["body"].value("reason", ""), "data breakpoint");
    EXPECT_NE(back["body"].value("description", "").find(description.substr(at + 4, 4)), std::string::npos)
        << back.dump();
    EXPECT_EQ(Registers(c), atHit);
    c.Send("stepIn", {{"threadId", 1}, {"granularity", "instruction"}});
    c.Event("stopped");
    EXPECT_NE(Registers(c), atHit);
    c.Send("stepBack", {{"threadId", 1}});
    EXPECT_EQ(c.Event("stopped")["body"].value("reason", ""), "step");
    EXPECT_EQ(Registers(c), atHit);
    // Running, then paused.
    c.Send("setDataBreakpoints", {{"breakpoints", Json::array()}});
    c.Response("setDataBreakpoints");
    c.Send("continue", {{"threadId", 1}});
    c.Response("continue");
    c.Send("pause", {{"threadId", 1}});
    EXPECT_EQ(c.Event("stopped")["body"].value("reason", ""), "pause");
    c.Send("disconnect");
    EXPECT_FALSE(c.Event("terminated").is_null());
    EXPECT_EQ(c.Exit(), 0);
}

// The same adapter on a loopback socket: an instruction breakpoint on
// count() stops there; the session ends when the client goes.
TEST(DebugAdapter, ServesAClientOnALoopbackSocket) {
    const uint16_t count = CodeOfLine(17);
    const int port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    DapClient c({"--dap", std::to_string(port)}, port);
    Start(c, [&] {
        char reference[8];
        std::snprintf(reference, sizeof reference, "0x%04X", count);
        c.Send("setInstructionBreakpoints", {{"breakpoints", {{{"instructionReference", reference}}}}});
        EXPECT_TRUE(c.Response("setInstructionBreakpoints")["body"]["breakpoints"][0].value("verified", false));
    });
    EXPECT_EQ(c.Event("stopped")["body"].value("reason", ""), "breakpoint");
    EXPECT_EQ(Address(TopFrame(c)["instructionPointerReference"]), count);
    c.Send("disconnect");
    EXPECT_FALSE(c.Event("terminated").is_null());
    EXPECT_EQ(c.Exit(), 0);
}

// What arrives is checked before it is trusted: a broken stream ends the
// session, cleanly.
TEST(DebugAdapter, EndsOnABrokenStream) {
    for (const std::string& text : {std::string("Content-Length: 99999999999\r\n\r\n{}"),
                                    std::string("Content-Length: 5\r\n\r\nhello"),
                                    std::string("no header at all\r\n\r\n"),
                                    std::string(8192, 'x')}) {
        DapClient c({"--dap", "-"});
        ASSERT_TRUE(c.Connected());
        c.SendRaw(text);
        EXPECT_EQ(c.Exit(), 0) << text.substr(0, 40);
    }
}

// A machine started with its program runs at once; the editor attaches to
// it, sets a breakpoint on a C line, and it stops there. Without a program
// there is nothing to attach to.
TEST(DebugAdapter, AttachesToAMachineThatRuns) {
    DapClient c({"--dap", "-", "-verbose", "0", Rom + ".rom"});
    ASSERT_TRUE(c.Connected());
    c.Send("initialize", {{"adapterID", "tavo"}});
    ASSERT_FALSE(c.Response("initialize").is_null());
    c.Send("attach", {{"symbols", {Rom + ".cdb"}}});
    ASSERT_TRUE(c.Response("attach").value("success", false));
    ASSERT_FALSE(c.Event("initialized").is_null());
    c.Send("setBreakpoints", {{"source", {{"name", "c_counter.c"}}}, {"breakpoints", {{{"line", 18}}}}});
    EXPECT_TRUE(c.Response("setBreakpoints")["body"]["breakpoints"][0].value("verified", false));
    c.Send("configurationDone");
    c.Response("configurationDone");
    EXPECT_EQ(c.Event("stopped")["body"].value("reason", ""), "breakpoint");
    EXPECT_EQ(TopFrame(c).value("line", 0), 18);
    c.Send("disconnect");
    EXPECT_FALSE(c.Event("terminated").is_null());
    EXPECT_EQ(c.Exit(), 0);

    DapClient nothing({"--dap", "-"});
    nothing.Send("initialize", {{"adapterID", "tavo"}});
    nothing.Response("initialize");
    nothing.Send("attach", dap::Json::object());
    EXPECT_FALSE(nothing.Response("attach").value("success", true));
    nothing.Send("disconnect");
    EXPECT_EQ(nothing.Exit(), 0);
}
