// SPDX-License-Identifier: GPL-3.0-or-later
// The sound card settings from the environment (BLASTER, ULTRASND) and the
// -speakerchannels list: text the user, or a launcher, hands over. The input
// holds the three texts separated by NUL bytes.
#include <memory>
#include <string>

#include "app/command_line.h"
#include "sound/blaster_settings.h"
#include "sound/gus_backend.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_targets.h"

namespace {

std::string Part(const std::string& text, size_t& from) {
    if (from > text.size()) return {};
    const size_t end = std::min(text.find('\0', from), text.size());
    std::string part = text.substr(from, end - from);
    from = end + 1;
    return part;
}

}  // namespace

bool FuzzEnvironment(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t from = 0;
    const std::string blaster = Part(text, from), channels = Part(text, from), ultrasnd = Part(text, from);
    const BlasterSettings first = ParseBlaster(blaster.c_str());
    const BlasterSettings again = ParseBlaster(blaster.c_str());
    bool ok = first.port == again.port && first.type == again.type;
    ok = ok && UltrasndPort(ultrasnd.c_str()) == UltrasndPort(ultrasnd.c_str());

    auto options = std::make_unique<EmuOptions>();
    auto cl = std::make_unique<CommandLine>();
    cl->options = options.get();
    ArgumentList list;
    list.entries = {{"tavo"}, {"-speakerchannels"}, {channels.c_str()}};
    Quietly([&] { return ParseOptions(*cl, list); });
    for (int channel : options->speakerchannels) ok = ok && channel >= 0 && channel <= 11;
    return ok;
}
