// SPDX-License-Identifier: GPL-3.0-or-later
// The option sequence of the start: "tavo-dos.cfg" in the program directory,
// the cartridge's own configuration file beside it, and the command line,
// all three from the input.
#include <cstring>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_targets.h"

namespace {

// The input holds three parts separated by FFh bytes.
std::string Part(FuzzInput& in) {
    std::string text;
    while (!in.Empty()) {
        const uint8_t c = in.Byte();
        if (c == 0xFF) break;
        text += char(c);
    }
    return text;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); i++) {
        if (i < text.size() && text[i] != '\n' && text[i] != ' ' && text[i] != '\0') continue;
        if (i > start) words.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    return words;
}

bool Inside(const char* p, const std::string& text) {
    return p && p >= text.data() && p < text.data() + text.size() + 1;
}

bool Terminated(const FileNameBuffer& name) {
    return std::memchr(name.text, 0, sizeof name.text) != nullptr;
}

}  // namespace

bool FuzzOptions(const uint8_t* data, size_t size) {
    ClearFuzzScratch();
    FuzzInput in(data, size);
    WriteBytes(ScratchFile("tavo-dos.cfg"), {});
    const std::string global = Part(in), cartridge = Part(in), line = Part(in);
    WriteBytes(ScratchFile("tavo-dos.cfg"), {global.begin(), global.end()});
    WriteBytes(ScratchFile("game.cfg"), {cartridge.begin(), cartridge.end()});
    WriteBytes(ScratchFile("game.rom"), std::vector<uint8_t>(16384, 0));

    std::vector<std::string> args = {"tavo", ScratchFile("game.rom")};
    for (std::string& word : Words(line)) args.push_back(word);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    auto options = std::make_unique<EmuOptions>();
    auto cl = std::make_unique<CommandLine>();
    cl->options = options.get();
    cl->programDirectory = FuzzScratch() + "/";
    if (!Quietly([&] { return ReadAllOptions(*cl, int(args.size()), argv.data()); })) return true;

    const EmuOptions& o = *options;
    bool ok = o.ifreq > 0 && o.ifreq <= 1000;
    for (int channel : o.speakerchannels) ok = ok && channel >= 0 && channel <= 11;
    for (const FileNameBuffer* name : {&cl->cartA, &cl->cartB, &cl->tape, &cl->diska, &cl->diskb})
        ok = ok && Terminated(*name);
    // A downloaded cartridge's file never names a host file (those that
    // keep pointing at the text they were read from).
    for (const char* output : {o.printer, o.serial, o.logsnd, o.font, o.soundfont})
        ok = ok && !Inside(output, cl->cartAConfig.text) && !Inside(output, cl->cartBConfig.text);
    return ok;
}
