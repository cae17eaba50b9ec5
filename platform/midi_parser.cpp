// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/midi_parser.h"

namespace {

// Data bytes of a channel message by its high nibble: program change and
// channel pressure carry one, the others two.
int DataLength(uint8_t status) {
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

}  // namespace

bool MidiParse(MidiParser& p, uint8_t byte, MidiMessage& out) {
    if (byte >= 0xF8) return false;             // real time: clock, start, reset ...
    if (byte >= 0xF0) {                          // system common ends running status
        p.sysex = byte == 0xF0;
        p.running = 0;
        p.count = 0;
        return false;
    }
    if (byte & 0x80) {
        p.sysex = false;
        p.running = byte;
        p.count = 0;
        return false;
    }
    if (p.sysex || p.running == 0) return false;
    p.data[p.count++] = byte;
    if (p.count < DataLength(p.running)) return false;
    out = MidiMessage{p.running, p.data[0], p.count > 1 ? p.data[1] : uint8_t(0)};
    p.count = 0;
    return true;
}
