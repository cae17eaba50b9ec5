// SPDX-License-Identifier: GPL-3.0-or-later
// A client of the debug adapter, as an editor is one: it starts
// tavo-headless --dap (or connects to an adapter already listening on a
// loopback port), sends requests and waits for the responses and events.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "debug/dap/dap_messages.h"

class DapClient {
public:
    // Starts tavo-headless with these arguments; with a port, talks to it
    // through that port.
    explicit DapClient(const std::vector<std::string>& arguments, int port = 0);
    // Talks to an adapter some other program runs on that port.
    static DapClient Connect(int port);
    ~DapClient();
    DapClient(DapClient&& other) noexcept;
    DapClient(const DapClient&) = delete;
    DapClient& operator=(const DapClient&) = delete;

    void Send(const std::string& command, dap::Json arguments = dap::Json::object());
    void SendRaw(const std::string& text);
    // The next message for which wanted holds (the others are kept in
    // seen); null after 20 s or when the adapter has gone.
    dap::Json Until(const std::function<bool(const dap::Json&)>& wanted);
    dap::Json Response(const std::string& command);
    dap::Json Event(const std::string& name);
    // The exit status of the adapter this client started, once it has
    // ended (-1 after 20 s).
    int Exit();
    bool Connected() const { return to_ >= 0; }

    std::vector<dap::Json> seen;

private:
    DapClient() = default;
    bool ConnectTo(int port);
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    int seq_ = 0;
    bool exited_ = false;
    dap::MessageReader reader_;
};

// A loopback port that is free now, or 0.
int FreeLoopbackPort();
