// SPDX-License-Identifier: GPL-3.0-or-later
// tavo --dap PORT: the window as an editor's debug adapter on the loopback
// address, on a virtual X display. The machine starts at the launch without
// the start prompt, a breakpoint on a C line of the sdcc cartridge stops it
// there, and the window stays alive while it stands.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/machine/machine_fixture.h"
#include "tests/support/dap_client.h"
#include "tests/support/machine_run.h"
#include "tests/support/virtual_display.h"

TEST(WindowDap, AnEditorStopsTheWindowsMachineOnACLine) {
#ifndef TAVO_HAVE_X11
    GTEST_SKIP() << "built without X11";
#else
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    machine_test::ScratchDir dir;
    VirtualDisplay display;
    std::string why;
    if (!StartVirtualDisplay(display, dir.path.string(), why)) GTEST_SKIP() << why;
    const int port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    Child tavo = StartOnDisplay(display, dir.path.string(), dir.File("tavo.txt"),
                                {TAVO_BINARY_DIR "/tavo", "--dap", std::to_string(port)});
    KillAtExit guard{tavo};
    DapClient c = DapClient::Connect(port);
    ASSERT_TRUE(c.Connected()) << OutputOf(tavo);
    const std::string rom = TAVO_TEST_ROM_DIR "/c_counter";
    c.Send("initialize", {{"adapterID", "tavo"}});
    ASSERT_FALSE(c.Response("initialize").is_null());
    c.Send("launch", {{"program", rom + ".rom"}, {"symbols", {rom + ".cdb"}}, {"args", {"-verbose", "0"}}});
    ASSERT_TRUE(c.Response("launch").value("success", false));
    ASSERT_FALSE(c.Event("initialized").is_null());
    c.Send("setBreakpoints", {{"source", {{"name", "c_counter.c"}}}, {"breakpoints", {{{"line", 18}}}}});
    EXPECT_TRUE(c.Response("setBreakpoints")["body"]["breakpoints"][0].value("verified", false));
    c.Send("configurationDone");
    c.Response("configurationDone");
    EXPECT_EQ(c.Event("stopped")["body"].value("reason", ""), "breakpoint") << OutputOf(tavo);
    c.Send("stackTrace", {{"threadId", 1}});
    const dap::Json trace = c.Response("stackTrace");
    ASSERT_FALSE(trace.is_null());
    EXPECT_EQ(trace["body"]["stackFrames"][0].value("line", 0), 18);
    // The window is there while the machine stands, and answers.
    EXPECT_NE(FindProgramWindow(display.x), Window(0));
    c.Send("evaluate", {{"expression", "PC"}});
    EXPECT_TRUE(c.Response("evaluate").value("success", false));
    c.Send("disconnect");
    EXPECT_FALSE(c.Event("terminated").is_null());
    EXPECT_EQ(WaitForExit(tavo, 20000), 0) << OutputOf(tavo);
    StopVirtualDisplay(display);
#endif
}
