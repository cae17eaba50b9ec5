// SPDX-License-Identifier: GPL-3.0-or-later
// tavo-headless --dap: a debug adapter for an editor, over standard input
// and output ("-") or a socket on the loopback address (a port number,
// whose first client is served). The machine is the launch request's.
#pragma once
#include <string>
#include <vector>

// The exit status of the session; its errors are told on standard error.
// options: the start prompt's keys and the like, as the runner has them.
int RunDebugAdapter(const std::string& where, const std::vector<uint8_t>& startKeys);
