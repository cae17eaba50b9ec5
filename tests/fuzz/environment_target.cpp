// The sound card settings from the environment and -speakerchannels: text
// the user (or a launcher) hands over.
#include <memory>
#include <string>

#include "app/command_line.h"
#include "sound/blaster_settings.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_targets.h"

bool FuzzEnvironment(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string blaster = text.substr(0, text.find('\0'));
    const BlasterSettings first = ParseBlaster(blaster.c_str());
    const BlasterSettings again = ParseBlaster(blaster.c_str());
    bool ok = first.port == again.port && first.type == again.type;

    auto options = std::make_unique<EmuOptions>();
    auto cl = std::make_unique<CommandLine>();
    cl->options = options.get();
    ArgumentList list;
    list.entries = {{"tavo"}, {"-speakerchannels"}, {blaster.c_str()}};
    Quietly([&] { return ParseOptions(*cl, list); });
    for (int channel : options->speakerchannels) ok = ok && channel >= 0 && channel <= 11;
    return ok;
}
