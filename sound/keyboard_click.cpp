// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/machine.h"
#include "platform/platform.h"
#include "sound/sound_driver.h"

void ApplyClick(Machine& m, OutputState& output, int bit) {
    if (bit == output.click) return;
    output.click = bit;
    if (!output.SoundOn || !output.SoundRunning) return;
    if (!m.platform || !m.platform->soundDevices) return;
    PcSpeaker& speaker = m.platform->soundDevices->speaker;
    const uint8_t gateAndData = 0x03, data = 0x02;
    SpeakerWritePort61(speaker, uint8_t((SpeakerReadPort61(speaker) & ~gateAndData) | (bit ? data : 0)));
}
