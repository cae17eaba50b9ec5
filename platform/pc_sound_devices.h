// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's sound hardware as software devices, one set per host: what the
// sound back-ends program, and what the screenshot beep plays on.
#pragma once
#include "platform/emu8000.h"
#include "platform/gus_card.h"
#include "platform/mpu401.h"
#include "platform/opl_chip.h"
#include "platform/pc_speaker.h"
#include "platform/sound_blaster_card.h"

struct PcSoundDevices {
    SoundBlasterCard soundBlaster;
    PcSpeaker speaker;
    OplChip opl;
    Mpu401 mpu;
    GusCard gus;
    Emu8000 emu8000;
};
