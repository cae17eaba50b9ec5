// SPDX-License-Identifier: GPL-3.0-or-later
// FluidSynth, opened at run time when the MIDI synthesiser or the EMU8000 is
// first made: linked in, its sixty-odd shared libraries were loaded and
// relocated at every start of the program, some milliseconds of processor
// time for runs that never play a note. Its functions are called through
// the pointers below, named as the library names them.
#pragma once
#include <fluidsynth.h>

#define TAVO_FLUIDSYNTH_FUNCTIONS(X)                                                                  \
    X(new_fluid_settings) X(delete_fluid_settings) X(fluid_settings_setint) X(fluid_settings_setnum) \
    X(new_fluid_synth) X(delete_fluid_synth) X(fluid_set_log_function) X(fluid_synth_sfload)         \
    X(fluid_synth_write_float) X(fluid_synth_get_active_voice_count) X(fluid_synth_all_sounds_off)   \
    X(fluid_synth_noteon) X(fluid_synth_noteoff) X(fluid_synth_key_pressure) X(fluid_synth_cc)       \
    X(fluid_synth_program_change) X(fluid_synth_channel_pressure) X(fluid_synth_pitch_bend)          \
    X(fluid_synth_pitch_wheel_sens) X(fluid_synth_program_select) X(fluid_synth_set_gen)             \
    X(fluid_synth_add_sfont) X(fluid_synth_alloc_voice) X(fluid_synth_start_voice)                   \
    X(new_fluid_sfont) X(delete_fluid_sfont) X(fluid_sfont_get_data) X(fluid_sfont_set_data)         \
    X(new_fluid_preset) X(delete_fluid_preset) X(fluid_preset_get_data) X(fluid_preset_set_data)     \
    X(new_fluid_sample) X(delete_fluid_sample) X(fluid_sample_set_sound_data)                        \
    X(fluid_sample_set_loop) X(fluid_sample_set_pitch) X(fluid_voice_gen_set) X(fluid_voice_get_id)  \
    X(fluid_voice_is_playing)

namespace fluidsynth {
#define TAVO_FLUIDSYNTH_DECLARE(name) extern decltype(&::name) name;
TAVO_FLUIDSYNTH_FUNCTIONS(TAVO_FLUIDSYNTH_DECLARE)
#undef TAVO_FLUIDSYNTH_DECLARE
}  // namespace fluidsynth

// Opens the library once and finds every function; false (the reason told
// on stderr the first time) when it cannot, and the synthesiser stays silent.
bool OpenFluidSynth();
