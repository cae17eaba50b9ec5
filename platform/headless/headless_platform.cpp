// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/headless/headless_platform.h"
#include "platform/headless/automation.h"
#include "platform/replacement_file.h"
#include "platform/scan_code_queue.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

HeadlessHost& Host(void* context) { return *static_cast<HeadlessHost*>(context); }

void PresentFrame(void* context, const uint8_t* pixels, int width, int height, int pitch,
                  const PaletteEntry palette[256], Geometry) {
    HeadlessHost& h = Host(context);
    h.frame.resize(size_t(width) * height);
    for (int y = 0; y < height; y++)
        std::memcpy(&h.frame[size_t(y) * width], pixels + size_t(y) * pitch, size_t(width));
    h.frameWidth = width;
    h.frameHeight = height;
    h.trueColourFrame = false;
    std::memcpy(h.palette, palette, sizeof h.palette);
    h.framesPresented++;
}

void PresentTrueColourFrame(void* context, const uint32_t* pixels, int width, int height, int pitch, Geometry) {
    HeadlessHost& h = Host(context);
    h.trueColour.resize(size_t(width) * height);
    for (int y = 0; y < height; y++)
        std::copy_n(pixels + size_t(y) * pitch, width, &h.trueColour[size_t(y) * width]);
    h.frameWidth = width;
    h.frameHeight = height;
    h.trueColourFrame = true;
    h.framesPresented++;
}

int ReadScanCodes(void* context, uint8_t* buffer, int capacity) {
    HeadlessHost& h = Host(context);
    return TakeScanCodes(h.scanCodes, buffer, capacity);
}

uint64_t Clock(void* context) { return Host(context).clock; }

// Nobody watches: waiting is just moving the clock on.
void WaitUntil(void* context, uint64_t time) {
    HeadlessHost& h = Host(context);
    if (time > h.clock) h.clock = time;
}

// Nothing types here but the scripts, which run between frames: a run
// waiting for a key (a pause, an unanswered prompt) waits for a signal, and
// sleeps meanwhile.
void WaitForInput(void* context, int milliseconds) {
    HeadlessHost& h = Host(context);
    h.clock += uint64_t(milliseconds) * 1193182 / 1000;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The file records emulated time, so the output is taken whether or not the
// emulation is paced; without a file nobody listens, and the output is not
// taken.
bool PcmOpen(void* context, int rate, int bits, bool) {
    HeadlessHost& h = Host(context);
    h.audioRate = rate;
    h.audioBits = bits;
    h.audio.clear();
    return h.keepAudio;
}

void PcmWrite(void* context, const uint8_t* samples, int count) {
    HeadlessHost& h = Host(context);
    if (h.keepAudio) h.audio.insert(h.audio.end(), samples, samples + size_t(count) * (h.audioBits / 8));
}

void Beep(void* context, int frequency, int milliseconds) {
    SpeakerBeep(Host(context).devices.speaker, frequency, milliseconds);
}

// A stick held to one side reads a quarter of the way from that end; at rest
// the counts are in the middle.
void ReadGamePort(void* context, uint32_t* x, uint32_t* y, uint8_t* buttons) {
    HeadlessHost& h = Host(context);
    const uint8_t held = h.joystickHeld;
    *x = *y = 10000;
    *buttons = 0xFF;
    if (!h.joystickPlugged || (held & JoyUnplugged)) return;
    auto count = [](bool low, bool high) { return low ? 1250u : high ? 8750u : 5000u; };
    *x = count(held & JoyLeft, held & JoyRight);
    *y = count(held & JoyUp, held & JoyDown);
    *buttons = uint8_t(0xFF & ~((held & JoyButtonA) ? 0x10 : 0) & ~((held & JoyButtonB) ? 0x20 : 0));
}

int ConsoleGetChar(void* context) {
    HeadlessHost& h = Host(context);
    if (!h.consoleScripted) return std::getchar();
    if (h.console.empty()) return EOF;
    char c = h.console.front();
    h.console.pop_front();
    return static_cast<unsigned char>(c);
}

void PutLe(std::FILE* f, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++) std::fputc(int((value >> (8 * i)) & 0xFF), f);
}

}  // namespace

void InitHeadlessHost(HeadlessHost& host) {
    Platform& p = host.platform;
    p = Platform{};
    p.context = &host;
    p.PresentFrame = PresentFrame;
    p.PresentTrueColourFrame = PresentTrueColourFrame;
    p.ReadScanCodes = ReadScanCodes;
    p.Clock = Clock;
    p.WaitUntil = WaitUntil;
    p.WaitForInput = WaitForInput;
    p.soundDevices = &host.devices;
    p.PcmOpen = PcmOpen;
    p.PcmWrite = PcmWrite;
    p.Beep = Beep;
    p.ConsoleGetChar = ConsoleGetChar;
    p.ReadGamePort = ReadGamePort;
}

bool WriteWav(const std::string& path, const std::vector<uint8_t>& samples, int rate, int bits,
              std::string& problem) {
    ReplacementFile out;
    if (!BeginReplacement(out, path.c_str())) {
        problem = out.problem;
        return false;
    }
    std::FILE* f = out.file;
    const uint32_t dataBytes = uint32_t(samples.size());
    const uint32_t bytesPerSample = uint32_t(bits / 8);
    std::fwrite("RIFF", 1, 4, f);
    PutLe(f, 36 + dataBytes, 4);
    std::fwrite("WAVEfmt ", 1, 8, f);
    PutLe(f, 16, 4);
    PutLe(f, 1, 2);                                    // PCM
    PutLe(f, 1, 2);                                    // mono
    PutLe(f, uint32_t(rate), 4);
    PutLe(f, uint32_t(rate) * bytesPerSample, 4);      // bytes per second
    PutLe(f, bytesPerSample, 2);                       // bytes per frame
    PutLe(f, uint32_t(bits), 2);
    std::fwrite("data", 1, 4, f);
    PutLe(f, dataBytes, 4);
    std::fwrite(samples.data(), 1, samples.size(), f);
    const bool ok = CommitReplacement(out);
    problem = out.problem;
    return ok;
}
