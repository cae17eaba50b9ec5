// SPDX-License-Identifier: GPL-3.0-or-later
// A child process the test starts, watches through its output and stops
// with signals, as a user's terminal or desktop would.
#pragma once
#include <sys/types.h>

#include <functional>
#include <random>
#include <string>

#include "tests/support/run_program.h"

struct Child {
    pid_t pid = -1;
    std::string log;   // standard output and standard error
    int input = -1;    // the child's standard input, a pipe nobody writes to
};

// Forks; the child works in dir with TMPDIR set to tmp, reads a terminal
// where nobody types, writes its output to log and exits with what body
// returns (body may exec).
Child StartChild(const std::string& dir, const std::string& tmp, const std::string& log,
                 const std::function<int()>& body);
// True once the child's output holds text; false after timeoutMs.
bool WaitForOutput(const Child& child, const std::string& text, int timeoutMs);
std::string OutputOf(const Child& child);
// The exit status; -1 when the child was ended by a signal or did not end
// within timeoutMs (it is killed then).
int WaitForExit(Child& child, int timeoutMs);

// Runs body in a child process that ends with what body returns, and
// collects what it printed. The status is -1 when the child was killed after
// timeoutMs: a call that waits for ever fails the test instead of holding it.
ProgramResult RunWithin(int timeoutMs, const std::function<int()>& body);

// Runs work (a writer that goes on until killed, its output dropped) in a
// child process and kills it after a random 1 to 60 ms: the moment a crash
// may come. The wait status, to tell that it was the kill that ended it.
int KillAtRandomMoment(std::mt19937& random, const std::function<void()>& work);

// Kills the child if it still runs when the guard goes, so that a failed
// assertion never leaves a program running.
struct KillAtExit {
    Child& child;
    ~KillAtExit();
};
