#include "app/command_line.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/file_names.h"
#include "app/help_page.h"

namespace {

enum class Argument { None, Value, Rejected };

// Per-pass state: file names and -rom options seen so far, and the token
// being applied (for the place in messages).
struct Pass {
    CommandLine& cl;
    int fileNames = 0;
    int romOptions = 0;
    const Token* token = nullptr;
};

// "file:line: " for a token of a configuration file, nothing for the command line.
std::string Where(const Token& t) {
    return t.file ? std::string(t.file) + ":" + std::to_string(t.line) + ": " : std::string();
}

using Apply = bool (*)(Pass& pass, const char* value);

struct OptionRow {
    const char* name;
    const char* alias;
    Argument argument;
    Apply apply;
    // Names a file on the host (one the machine reads, writes or creates): a
    // downloaded cartridge's own configuration file may not set it.
    bool hostFile = false;
};

// The leading decimal number of the text (0 when there is none), held to the
// range of an int instead of overflowing.
int Decimal(const char* text) {
    const long value = std::strtol(text, nullptr, 10);
    return int(std::clamp<long>(value, INT_MIN, INT_MAX));
}
EmuOptions& Opt(Pass& p) { return *p.cl.options; }

bool SetUperiod(Pass& p, const char* v) {
    uint8_t period = uint8_t(Decimal(v));
    Opt(p).uperiod = (period == 0 || period > 20) ? 2 : period;
    return true;
}

bool SetRom(Pass& p, const char* v) {
    uint8_t type = uint8_t(Decimal(v));
    switch (p.romOptions++) {
    case 0:
        Opt(p).romTypeA = Opt(p).romTypeB = type;
        Opt(p).romTypeChosen[0] = Opt(p).romTypeChosen[1] = true;
        return true;
    case 1:
        Opt(p).romTypeB = type;
        Opt(p).romTypeChosen[1] = true;
        return true;
    default: std::printf("%sExcessive -rom option\n", Where(*p.token).c_str()); return false;
    }
}

bool SetSpeakerChannels(Pass& p, const char* v) {
    int* channels = Opt(p).speakerchannels;
    for (int i = 0; i < 11; i++) channels[i] = 0;
    for (int i = 0; i < 11 && *v; i++) {
        int channel = Decimal(v);
        channels[i] = (channel < 0 || channel > 11) ? 0 : channel;
        const char* comma = std::strchr(v, ',');
        if (!comma) break;
        v = comma + 1;
    }
    return true;
}

bool SetFmpac(Pass& p, const char* v) {
    Opt(p).fmpac = Decimal(v);
    Opt(p).fmpacChosen = true;
    return true;
}

bool Help(Pass&, const char*) {
    PrintHelp();
    return false;
}

#define INT_FIELD(f) [](Pass& p, const char* v) { Opt(p).f = Decimal(v); return true; }
#define BYTE_FIELD(f) [](Pass& p, const char* v) { Opt(p).f = uint8_t(Decimal(v)); return true; }
#define NAME_FIELD(f) [](Pass& p, const char* v) { Opt(p).f = v; return true; }
#define MODEL(n) [](Pass& p, const char*) { Opt(p).model = n; return true; }

constexpr OptionRow Options[OptionCount] = {
    {"verbose", "verbose", Argument::Value, BYTE_FIELD(verbose)},
    {"ifreq", "ifreq", Argument::Value, INT_FIELD(ifreq)},
    {"cpuspeed", "cpu", Argument::Value, INT_FIELD(cpuspeed)},
    {"uperiod", "up", Argument::Value, SetUperiod},
    {"help", "help", Argument::None, Help},
    {"printer", "printer", Argument::Value, NAME_FIELD(printer), true},
    {"shm", "shm", Argument::Rejected, nullptr},
    {"noshm", "noshm", Argument::Rejected, nullptr},
    {"ram", "ram", Argument::Value, INT_FIELD(ram)},
    {"vram", "vram", Argument::Value, INT_FIELD(vram)},
    {"trap", "trap", Argument::Rejected, nullptr},
    {"msx1", "msx1", Argument::None, MODEL(0)},
    {"msx2", "msx2", Argument::None, MODEL(1)},
    {"msx2+", "msx2+", Argument::None, MODEL(2)},
    {"rom", "rom", Argument::Value, SetRom},
    {"diska", "diska", Argument::Value, NAME_FIELD(diska), true},
    {"diskb", "diskb", Argument::Value, NAME_FIELD(diskb), true},
    {"font", "font", Argument::Value, NAME_FIELD(font), true},
    {"serial", "serial", Argument::Value, NAME_FIELD(serial), true},
    {"logsnd", "logsnd", Argument::Value, NAME_FIELD(logsnd), true},
    {"saver", "saver", Argument::Rejected, nullptr},
    {"nosaver", "nosaver", Argument::Rejected, nullptr},
    {"video", "video", Argument::Value,
     [](Pass& p, const char* v) { Opt(p).video = Decimal(v); Opt(p).videoGiven = true; return true; }},
    {"sound", "sound", Argument::Value, INT_FIELD(sound)},
    {"joystick", "joystick", Argument::Value, INT_FIELD(joystick)},
    {"modeswitch", "ms", Argument::Value, INT_FIELD(modeswitch)},
    {"volume", "vol", Argument::Value, BYTE_FIELD(volume)},
    {"chipset", "chipset", Argument::Value,
     [](Pass& p, const char* v) { Opt(p).chipset = Decimal(v) == 0 ? 1 : 0; return true; }},
    {"tape", "tape", Argument::Value, NAME_FIELD(tape), true},
    {"scc", "scc", Argument::Value, INT_FIELD(scc)},
    {"fmpac", "fmpac", Argument::Value, SetFmpac},
    {"psg", "psg", Argument::Value, INT_FIELD(psg)},
    {"soundrate", "sr", Argument::Value, INT_FIELD(soundrate)},
    {"reverb", "reverb", Argument::Value, INT_FIELD(reverb)},
    {"chorus", "chorus", Argument::Value, INT_FIELD(chorus)},
    {"soundfont", "soundfont", Argument::Value, NAME_FIELD(soundfont), true},
    {"speakerchannels", "spkch", Argument::Value, SetSpeakerChannels},
    {"swapbuttons", "swap", Argument::Value, INT_FIELD(swapbuttons)},
    {"soundquality", "sq", Argument::Value, INT_FIELD(soundquality)},
    {"adjust", "adjust", Argument::Value, INT_FIELD(adjust)},
    {"linedelay", "ld", Argument::Value, INT_FIELD(linedelay)},
    {"stereo", "stereo", Argument::Value, INT_FIELD(stereo)},
    {"sync", "sync", Argument::Value, INT_FIELD(sync)},
    {"sprite", "sprite", Argument::Value, INT_FIELD(sprite)},
    {"gamma", "gamma", Argument::Value,
     [](Pass& p, const char* v) { Opt(p).gamma = std::atof(v); return true; }},
    {"painter", "painter", Argument::Value, BYTE_FIELD(painter)},
    {"msxdos2", "msxdos2", Argument::Rejected, nullptr},
    {"palette", "palette", Argument::Value, INT_FIELD(palette)},
};

#undef INT_FIELD
#undef BYTE_FIELD
#undef NAME_FIELD
#undef MODEL

constexpr int HelpOption = 4;

// "--help" is taken as "-help", as users of other programs expect.
const char* OptionName(const char* entry) {
    return std::strcmp(entry, "--help") == 0 ? "help" : entry + 1;
}

}  // namespace

int FindOption(const char* name) {
    for (int i = 0; i < OptionCount; i++)
        if (std::strcmp(name, Options[i].name) == 0) return i;
    for (int i = 0; i < OptionCount; i++)
        if (std::strcmp(name, Options[i].alias) == 0) return i;
    return -1;
}

bool ParseOptions(CommandLine& cl, const ArgumentList& list) {
    Pass pass{cl};
    const std::vector<Token>& entries = list.entries;
    for (size_t i = 1; i < entries.size(); i++) {
        const Token& token = entries[i];
        pass.token = &token;
        const char* entry = token.text;
        const std::string where = Where(token);
        if (entry[0] != '-') {
            if (++pass.fileNames > 2) {
                std::printf("%sExcessive filename '%s'\n", where.c_str(), entry);
                return false;
            }
            continue;
        }
        int index = FindOption(OptionName(entry));
        if (index < 0 || Options[index].argument == Argument::Rejected) {
            std::printf("%sWrong option '%s'\n", where.c_str(), entry);
            return false;
        }
        const char* value = nullptr;
        if (Options[index].argument == Argument::Value) {
            if (i + 1 >= entries.size()) {
                std::printf("%s%s: Missing parameter\n", where.c_str(), entry);
                return false;
            }
            value = entries[++i].text;
        }
        if (token.fromCartridge && Options[index].hostFile) {
            std::printf("%s%s ignored: files are named on the command line or in tavo-dos.cfg\n",
                        where.c_str(), entry);
            continue;
        }
        if (!Options[index].apply(pass, value)) return false;
    }
    return true;
}

void ScanCartridgeNames(CommandLine& cl, int argc, const char* const* argv) {
    int found = 0;
    for (int i = 1; i < argc; i++) {
        const char* entry = argv[i];
        if (entry[0] != '-') {
            if (found == 0) cl.options->cartA = cl.options->cartAGiven = entry;
            else if (found == 1) cl.options->cartB = cl.options->cartBGiven = entry;
            else return;
            found++;
            continue;
        }
        int index = FindOption(OptionName(entry));
        if (index < 0 || index == HelpOption || Options[index].argument == Argument::Rejected)
            return;
        if (Options[index].argument == Argument::Value) {
            if (i + 1 >= argc) return;
            i++;
        }
    }
}

namespace {

bool Complete(const char*& field, const char* extension, FileNameBuffer& buffer) {
    if (!CompleteFileName(field, extension, buffer.text, sizeof buffer.text)) {
        std::printf("File name too long: '%s'\n", field);
        return false;
    }
    field = buffer.text;
    return true;
}

bool CompleteKnownNames(CommandLine& cl) {
    EmuOptions& o = *cl.options;
    return Complete(o.cartA, "rom", cl.cartA) && Complete(o.cartB, "rom", cl.cartB) &&
           Complete(o.tape, "cas", cl.tape) && Complete(o.diska, "dsk", cl.diska) &&
           Complete(o.diskb, "dsk", cl.diskb);
}

void ResetArguments(CommandLine& cl, const char* argument0) {
    cl.arguments.entries.assign(1, Token{argument0});
}

ArgumentList CommandLineArguments(int argc, char** argv) {
    ArgumentList list;
    for (int i = 0; i < argc; i++) list.entries.push_back(Token{argv[i]});
    return list;
}

// The MSX2+ has MSX-MUSIC built in: its YM2413 plays as the chip itself.
int ModelFmpac(int model) {
    return model == 2 ? FmpacChip : 0;
}

// Frame rates that the pacing can follow; anything else takes the default.
constexpr int MaxFrameRate = 1000;
constexpr int DefaultFrameRate = 50;

}  // namespace

bool ReadAllOptions(CommandLine& cl, int argc, char** argv) {
    EmuOptions& o = *cl.options;
    cl.defaultDiskA = cl.programDirectory + "DRIVEA.dsk";
    cl.defaultDiskB = cl.programDirectory + "DRIVEB.dsk";
    cl.defaultTape = cl.programDirectory + "MSX.CAS";
    o.diska = cl.defaultDiskA.c_str();
    o.diskb = cl.defaultDiskB.c_str();
    o.tape = cl.defaultTape.c_str();
    // A MegaROM's type is found from the image unless some -rom chooses it.
    o.romTypeChosen[0] = o.romTypeChosen[1] = false;
    o.fmpacChosen = false;

    ResetArguments(cl, argv[0]);
    cl.globalConfig.path = cl.programDirectory + "tavo-dos.cfg";
    cl.globalConfig.shownName = "tavo-dos.cfg";
    if (!ReadConfigFile(cl, cl.globalConfig, false)) return false;
    if (!ParseOptions(cl, cl.arguments)) return false;

    ScanCartridgeNames(cl, argc, argv);
    if (!CompleteKnownNames(cl)) return false;

    ResetArguments(cl, argv[0]);
    for (auto [config, cartridge] : {std::pair{&cl.cartAConfig, o.cartA}, std::pair{&cl.cartBConfig, o.cartB}}) {
        config->path = ConfigNameFor(cartridge);
        config->shownName = BaseName(config->path);
        if (!ReadConfigFile(cl, *config, true)) return false;
    }
    if (!ParseOptions(cl, cl.arguments)) return false;

    if (!ParseOptions(cl, CommandLineArguments(argc, argv))) return false;

    // 0 (and, as no machine runs backwards or at thousands of frames a
    // second, any rate the pacing cannot follow) becomes 50 Hz.
    if (o.ifreq <= 0 || o.ifreq > MaxFrameRate) o.ifreq = DefaultFrameRate;
    if (o.sync == 0 && o.uperiod == 0) o.uperiod = 2;
    if (!o.fmpacChosen) o.fmpac = ModelFmpac(o.model);
    o.diskGiven[0] = o.diska && cl.defaultDiskA != o.diska;
    o.diskGiven[1] = o.diskb && cl.defaultDiskB != o.diskb;
    o.tapeGiven = o.tape && cl.defaultTape != o.tape;
    return true;
}
