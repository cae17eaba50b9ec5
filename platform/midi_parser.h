// SPDX-License-Identifier: GPL-3.0-or-later
// A MIDI byte stream cut into channel messages: running status is followed,
// system exclusive data is skipped, real-time bytes are ignored where they
// stand and data bytes without a status byte are dropped.
#pragma once
#include <cstdint>

struct MidiMessage {
    uint8_t status = 0;
    uint8_t data1 = 0, data2 = 0;
    bool operator==(const MidiMessage&) const = default;
};

struct MidiParser {
    uint8_t running = 0;    // the status of the message being received; 0: none
    uint8_t data[2] = {};
    int count = 0;          // data bytes received
    bool sysex = false;
};

// Feeds one byte; true when it completed a channel message, stored in out.
bool MidiParse(MidiParser& p, uint8_t byte, MidiMessage& out);
