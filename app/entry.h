// The program's entry sequence: options, configuration files, machine start
// and shutdown. Both executables call it with their own host back-end.
#pragma once

struct Platform;

int TavoMain(int argc, char** argv, Platform& platform);
