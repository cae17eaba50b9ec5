#include "app/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/file_names.h"
#include "app/help_page.h"

namespace {

enum class Argument { None, Value, Rejected };

// Per-pass state: file names and -rom options seen so far.
struct Pass {
    CommandLine& cl;
    int fileNames = 0;
    int romOptions = 0;
};

using Apply = bool (*)(Pass& pass, const char* value);

struct OptionRow {
    const char* name;
    const char* alias;
    Argument argument;
    Apply apply;
};

int Decimal(const char* text) { return std::atoi(text); }
EmuOptions& Opt(Pass& p) { return *p.cl.options; }

bool SetUperiod(Pass& p, const char* v) {
    uint8_t period = uint8_t(Decimal(v));
    Opt(p).uperiod = (period == 0 || period > 20) ? 2 : period;
    return true;
}

bool SetRom(Pass& p, const char* v) {
    uint8_t type = uint8_t(Decimal(v));
    switch (p.romOptions++) {
    case 0: Opt(p).romTypeA = Opt(p).romTypeB = type; return true;
    case 1: Opt(p).romTypeB = type; return true;
    default: std::printf("Excessive -rom option\n"); return false;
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
    {"printer", "printer", Argument::Value, NAME_FIELD(printer)},
    {"shm", "shm", Argument::Rejected, nullptr},
    {"noshm", "noshm", Argument::Rejected, nullptr},
    {"ram", "ram", Argument::Value, INT_FIELD(ram)},
    {"vram", "vram", Argument::Value, INT_FIELD(vram)},
    {"trap", "trap", Argument::Rejected, nullptr},
    {"msx1", "msx1", Argument::None, MODEL(0)},
    {"msx2", "msx2", Argument::None, MODEL(1)},
    {"msx2+", "msx2+", Argument::None, MODEL(2)},
    {"rom", "rom", Argument::Value, SetRom},
    {"diska", "diska", Argument::Value, NAME_FIELD(diska)},
    {"diskb", "diskb", Argument::Value, NAME_FIELD(diskb)},
    {"font", "font", Argument::Value, NAME_FIELD(font)},
    {"serial", "serial", Argument::Value, NAME_FIELD(serial)},
    {"logsnd", "logsnd", Argument::Value, NAME_FIELD(logsnd)},
    {"saver", "saver", Argument::Rejected, nullptr},
    {"nosaver", "nosaver", Argument::Rejected, nullptr},
    {"video", "video", Argument::Value, INT_FIELD(video)},
    {"sound", "sound", Argument::Value, INT_FIELD(sound)},
    {"joystick", "joystick", Argument::Value, INT_FIELD(joystick)},
    {"modeswitch", "ms", Argument::Value, INT_FIELD(modeswitch)},
    {"volume", "vol", Argument::Value, BYTE_FIELD(volume)},
    {"chipset", "chipset", Argument::Value,
     [](Pass& p, const char* v) { Opt(p).chipset = Decimal(v) == 0 ? 1 : 0; return true; }},
    {"tape", "tape", Argument::Value, NAME_FIELD(tape)},
    {"scc", "scc", Argument::Value, INT_FIELD(scc)},
    {"fmpac", "fmpac", Argument::Value, INT_FIELD(fmpac)},
    {"reverb", "reverb", Argument::Value, INT_FIELD(reverb)},
    {"chorus", "chorus", Argument::Value, INT_FIELD(chorus)},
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
};

#undef INT_FIELD
#undef BYTE_FIELD
#undef NAME_FIELD
#undef MODEL

constexpr int HelpOption = 4;

}  // namespace

int FindOption(const char* name) {
    for (int i = 0; i < OptionCount; i++)
        if (std::strcmp(name, Options[i].name) == 0) return i;
    for (int i = 0; i < OptionCount; i++)
        if (std::strcmp(name, Options[i].alias) == 0) return i;
    return -1;
}

bool ParseOptions(CommandLine& cl, int count, const char* const* list) {
    Pass pass{cl};
    for (int i = 1; i < count; i++) {
        const char* entry = list[i];
        if (entry[0] != '-') {
            if (++pass.fileNames > 2) {
                std::printf("Excessive filename '%s'\n", entry);
                return false;
            }
            continue;
        }
        int index = FindOption(entry + 1);
        if (index < 0 || Options[index].argument == Argument::Rejected) {
            std::printf("Wrong option '%s'\n", entry);
            return false;
        }
        const char* value = nullptr;
        if (Options[index].argument == Argument::Value) {
            if (i + 1 >= count) {
                std::printf("%s: Missing parameter\n", entry);
                return false;
            }
            value = list[++i];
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
            if (found == 0) cl.options->cartA = entry;
            else if (found == 1) cl.options->cartB = entry;
            else return;
            found++;
            continue;
        }
        int index = FindOption(entry + 1);
        if (index < 0 || index == HelpOption || Options[index].argument == Argument::Rejected)
            return;
        if (Options[index].argument == Argument::Value) {
            if (i + 1 >= argc) return;
            i++;
        }
    }
}

void ReadConfigFile(CommandLine& cl, const std::string& path, char* buffer) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return;
    size_t length = std::fread(buffer, 1, ConfigBufferSize, file);
    std::fclose(file);
    buffer[length] = 0;
    ArgumentList& list = cl.arguments;
    char* p = buffer;
    bool warned = false;
    while (*p) {
        while (*p >= 0x01 && *p <= 0x20) p++;   // unsigned bytes above 7Fh stay in a token
        if (!*p) break;
        char* token = p;
        while (*p && !(*p >= 0x01 && *p <= 0x20)) p++;
        if (*p) *p++ = 0;
        if (list.count < ArgumentCapacity) {
            list.entries[list.count++] = token;
        } else if (!warned) {
            std::printf("Too many options in %s: the rest is ignored\n", path.c_str());
            warned = true;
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

void ResetArguments(CommandLine& cl, char* argument0) {
    cl.arguments = ArgumentList{};
    cl.arguments.entries[0] = argument0;
    cl.arguments.count = 1;
}

}  // namespace

bool ReadAllOptions(CommandLine& cl, int argc, char** argv) {
    EmuOptions& o = *cl.options;
    cl.defaultDiskA = cl.programDirectory + "DRIVEA.dsk";
    cl.defaultDiskB = cl.programDirectory + "DRIVEB.dsk";
    cl.defaultTape = cl.programDirectory + "MSX.CAS";
    o.diska = cl.defaultDiskA.c_str();
    o.diskb = cl.defaultDiskB.c_str();
    o.tape = cl.defaultTape.c_str();

    ResetArguments(cl, argv[0]);
    ReadConfigFile(cl, cl.programDirectory + "tavo-dos.cfg", cl.globalConfig);
    if (!ParseOptions(cl, cl.arguments.count, cl.arguments.entries)) return false;

    ScanCartridgeNames(cl, argc, argv);
    if (!CompleteKnownNames(cl)) return false;

    cl.cartAConfigName = ConfigNameFor(o.cartA);
    cl.cartBConfigName = ConfigNameFor(o.cartB);
    ResetArguments(cl, argv[0]);
    ReadConfigFile(cl, cl.cartAConfigName, cl.cartAConfig);
    ReadConfigFile(cl, cl.cartBConfigName, cl.cartBConfig);
    if (!ParseOptions(cl, cl.arguments.count, cl.arguments.entries)) return false;

    if (!ParseOptions(cl, argc, argv)) return false;

    if (o.ifreq == 0) o.ifreq = 50;
    if (o.sync == 0 && o.uperiod == 0) o.uperiod = 2;
    return true;
}
