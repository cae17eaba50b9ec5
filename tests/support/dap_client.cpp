// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/dap_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using dap::Json;

DapClient::DapClient(const std::vector<std::string>& arguments, int port) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        std::vector<std::string> args = {TAVO_BINARY_DIR "/tavo-headless"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
    if (port != 0 && !ConnectTo(port)) to_ = -1;
}

DapClient DapClient::Connect(int port) {
    DapClient c;
    c.ConnectTo(port);
    return c;
}

DapClient::DapClient(DapClient&& other) noexcept
    : seen(std::move(other.seen)), pid_(other.pid_), to_(other.to_), from_(other.from_), seq_(other.seq_),
      exited_(other.exited_), reader_(std::move(other.reader_)) {
    other.pid_ = -1;
    other.to_ = other.from_ = -1;
}

// The adapter listens once it has started: tried for five seconds.
bool DapClient::ConnectTo(int port) {
    for (int i = 0; i < 100; ++i) {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            to_ = from_ = s;
            return true;
        }
        close(s);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

DapClient::~DapClient() {
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void DapClient::Send(const std::string& command, Json arguments) {
    SendRaw(dap::Frame({{"seq", ++seq_}, {"type", "request"}, {"command", command}, {"arguments", std::move(arguments)}}));
}

void DapClient::SendRaw(const std::string& text) {
    ASSERT_EQ(write(to_, text.data(), text.size()), ssize_t(text.size()));
}

Json DapClient::Until(const std::function<bool(const Json&)>& wanted) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        std::string error;
        while (std::optional<Json> m = reader_.Next(error)) {
            seen.push_back(*m);
            if (wanted(*m)) return *m;
        }
        const int left =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        pollfd p{from_, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0) return nullptr;
        char buffer[65536];
        const ssize_t n = read(from_, buffer, sizeof buffer);
        if (n <= 0) return nullptr;
        reader_.Feed(buffer, size_t(n));
    }
}

Json DapClient::Response(const std::string& command) {
    return Until([&](const Json& m) { return m.value("type", "") == "response" && m.value("command", "") == command; });
}

Json DapClient::Event(const std::string& name) {
    return Until([&](const Json& m) { return m.value("type", "") == "event" && m.value("event", "") == name; });
}

int DapClient::Exit() {
    for (int i = 0; i < 400; ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

int FreeLoopbackPort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(probe);
    return port;
}
