#include "platform/headless/headless_platform.h"
#include "platform/scan_code_queue.h"

#include <cstdio>
#include <cstring>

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
    std::memcpy(h.palette, palette, sizeof h.palette);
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

void PcmWrite(void* context, const int16_t* frames, int count) {
    HeadlessHost& h = Host(context);
    if (h.keepAudio) h.audio.insert(h.audio.end(), frames, frames + 2 * size_t(count));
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
    p.ReadScanCodes = ReadScanCodes;
    p.Clock = Clock;
    p.WaitUntil = WaitUntil;
    p.PcmWrite = PcmWrite;
    p.ConsoleGetChar = ConsoleGetChar;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRate) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    PutLe(f, 36 + dataBytes, 4);
    std::fwrite("WAVEfmt ", 1, 8, f);
    PutLe(f, 16, 4);
    PutLe(f, 1, 2);                            // PCM
    PutLe(f, 2, 2);                            // stereo
    PutLe(f, uint32_t(sampleRate), 4);
    PutLe(f, uint32_t(sampleRate) * 4, 4);     // bytes per second
    PutLe(f, 4, 2);                            // bytes per frame
    PutLe(f, 16, 2);
    std::fwrite("data", 1, 4, f);
    PutLe(f, dataBytes, 4);
    for (int16_t s : samples) PutLe(f, uint16_t(s), 2);
    bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}
