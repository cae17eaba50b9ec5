// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/sound_log.h"

#include <cstdio>

#include "machine/machine.h"
#include "machine/messages.h"

namespace {

constexpr int HeaderSize = 16;
constexpr unsigned MaxDelay = 256;   // written as FEh 00h

void Put(std::FILE* f, uint8_t a) {
    std::fputc(a, f);
}

// Frames not yet written: FEh n for 2 to 256 of them (256 as 00h), then FFh
// for a single one.
void FlushDelay(Machine& m) {
    std::FILE* f = m.sound.SoundLog.file;
    unsigned pending = unsigned(m.vdp.VBlankCount);
    while (pending > 1) {
        const unsigned k = pending < MaxDelay ? pending : MaxDelay;
        Put(f, LogDelay);
        Put(f, uint8_t(k & 0xFF));
        pending -= k;
    }
    if (pending == 1) Put(f, LogOneFrame);
    m.vdp.VBlankCount = 0;
}

}  // namespace

void OpenSoundLog(Machine& m) {
    if (!m.options.logsnd) return;
    Say(m, "Logging soundtrack to %s...", m.options.logsnd);
    const bool opened = BeginReplacement(m.sound.SoundLog, m.options.logsnd);
    if (!opened) {
        Say(m, "FAILED (%s)\n", m.sound.SoundLog.problem.c_str());
        return;
    }
    Say(m, "OK\n");
    uint8_t header[HeaderSize] = {'P', 'S', 'G', 0x1A, 0x10};
    header[5] = uint8_t(m.options.ifreq & 0xFF);   // the frame rate the delays count
    std::fwrite(header, 1, sizeof header, m.sound.SoundLog.file);
}

void CloseSoundLog(Machine& m) {
    if (m.sound.SoundLog.file && !CommitReplacement(m.sound.SoundLog))
        std::printf("Cannot write %s: %s\n", m.options.logsnd, m.sound.SoundLog.problem.c_str());
}

void LogRecord(Machine& m, uint8_t code, uint8_t value) {
    if (!m.sound.SoundLog.file) return;
    FlushDelay(m);
    Put(m.sound.SoundLog.file, code);
    Put(m.sound.SoundLog.file, value);
}
