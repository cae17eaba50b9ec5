// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

constexpr auto PollStep = std::chrono::milliseconds(10);

}  // namespace

Child StartChild(const std::string& dir, const std::string& tmp, const std::string& log,
                 const std::function<int()>& body) {
    Child child;
    child.log = log;
    // The log is emptied before the fork: a wait for the child's output must
    // never find the previous child's words in it.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int input[2] = {-1, -1};
    if (out < 0 || pipe(input) != 0) {
        if (out >= 0) close(out);
        return child;
    }
    child.pid = fork();
    if (child.pid != 0) {
        close(out);
        close(input[0]);
        child.input = input[1];
        return child;
    }
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    dup2(input[0], STDIN_FILENO);
    close(input[1]);
    setenv("TMPDIR", tmp.c_str(), 1);
    _exit(body());
}

std::string OutputOf(const Child& child) {
    std::ifstream in(child.log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WaitForOutput(const Child& child, const std::string& text, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += int(PollStep.count())) {
        if (OutputOf(child).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(PollStep);
    }
    return false;
}

int WaitForExit(Child& child, int timeoutMs) {
    int status = 0;
    if (child.input >= 0) close(child.input);
    child.input = -1;
    for (int waited = 0; waited < timeoutMs; waited += int(PollStep.count())) {
        if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
            child.pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(PollStep);
    }
    kill(child.pid, SIGKILL);
    waitpid(child.pid, &status, 0);
    child.pid = -1;
    return -1;
}

ProgramResult RunWithin(int timeoutMs, const std::function<int()>& body) {
    const std::string dir = MakeScratchDirectory("child");
    std::fflush(nullptr);   // what the test printed so far is not the child's
    Child child = StartChild(dir, dir, dir + "/log", [&] {
        const int status = body();
        std::fflush(nullptr);
        return status;
    });
    ProgramResult result;
    result.status = WaitForExit(child, timeoutMs);
    result.output = OutputOf(child);
    std::filesystem::remove_all(dir);
    return result;
}

KillAtExit::~KillAtExit() {
    if (child.pid <= 0) return;
    kill(child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
    child.pid = -1;
}

int KillAtRandomMoment(std::mt19937& random, const std::function<void()>& work) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return 0;
    if (child == 0) {
        testing::internal::CaptureStdout();
        work();
        _exit(2);
    }
    usleep(useconds_t(std::uniform_int_distribution<int>(1000, 60000)(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}
