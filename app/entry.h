// The program's entry sequence: options, configuration files, machine start
// and shutdown. Both executables call it with their own host back-end.
#pragma once
#include <string>

struct Machine;
struct Platform;

// What an automation runner may add to a run; the interactive program uses
// none of it.
struct RunHooks {
    void* context = nullptr;
    std::string romDirectory;   // empty: the program directory
    // Called once per emulated frame, at the frame interrupt.
    void (*onFrame)(void* context, Machine& m) = nullptr;
    // Called after the run ended, before the machine is torn down.
    void (*onRunEnded)(void* context, Machine& m) = nullptr;
    // Nobody looks at the frames: only those saved by a screenshot are drawn.
    bool framesUnseen = false;
};

int TavoMain(int argc, char** argv, Platform& platform, RunHooks* hooks = nullptr);
