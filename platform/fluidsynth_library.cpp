// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fluidsynth_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace fluidsynth {
#define TAVO_FLUIDSYNTH_DEFINE(name) decltype(&::name) name = nullptr;
TAVO_FLUIDSYNTH_FUNCTIONS(TAVO_FLUIDSYNTH_DEFINE)
#undef TAVO_FLUIDSYNTH_DEFINE
}  // namespace fluidsynth

namespace {

// Opened by its SONAME, which the build finds (CMakeLists.txt).
bool Load() {
    void* library = dlopen(TAVO_FLUIDSYNTH_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "FluidSynth could not be opened (%s): no MIDI or EMU8000 sound\n", dlerror());
        return false;
    }
    bool found = true;
#define TAVO_FLUIDSYNTH_FIND(name)                                                    \
    fluidsynth::name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));    \
    if (!fluidsynth::name) {                                                          \
        std::fprintf(stderr, "FluidSynth has no %s: no MIDI or EMU8000 sound\n", #name); \
        found = false;                                                                \
    }
    TAVO_FLUIDSYNTH_FUNCTIONS(TAVO_FLUIDSYNTH_FIND)
#undef TAVO_FLUIDSYNTH_FIND
    return found;
}

}  // namespace

bool OpenFluidSynth() {
    static const bool open = Load();
    return open;
}
