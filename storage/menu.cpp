#include "storage/menu.h"

#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/startup.h"
#include "machine/machine.h"
#include "machine/messages.h"
#include "platform/platform.h"
#include "storage/storage.h"
#include "storage/temporary_files.h"

namespace {

constexpr char MenuText[] =
    "Options currently in use are:\n"
    "Disk A image     - %s\n"
    "Disk B image     - %s\n"
    "Tape image       - %s\n"
    "Z80 CPU speed    - %u%%\n"
    "Available commands are:\n"
    "da,db <filename> - Change disk image\n"
    "t <filename>     - Change tape image\n"
    "c <percentage>   - Change Z80 CPU speed\n"
    "b                - Back\n"
    "q                - Quit emulator\n"
    "> ";

constexpr size_t LineCapacity = 256;   // 255 characters and the terminator
constexpr size_t MaxLineInput = 65536;
constexpr long MinSpeed = 10, MaxSpeed = 1000;

const char* NameOrNone(const char* name) {
    return name ? name : "none";
}

// The speed as the cycles per line tick give it, in per cent.
unsigned ShownSpeed(const Machine& m) {
    return unsigned(uint64_t(m.cpu.TickPeriod) * uint64_t(m.options.ifreq) * 93900 / 3579545);
}

void DiscardConsoleInput() {
    if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

int ConsoleChar(Machine& m) {
    Platform* p = m.platform;
    return p && p->ConsoleGetChar ? p->ConsoleGetChar(p->context) : std::getchar();
}

enum class LineRead { Line, TooLong, Ended };

// One line of at most 255 characters. Reading stops at once when the process
// is asked to stop, and input that brings no line end within MaxLineInput
// characters is nobody typing: it ends the menu as the end of input does.
LineRead ReadLine(Machine& m, char* line) {
    size_t length = 0, read = 0;
    int c = EOF;
    while (!StopRequested() && read < MaxLineInput && (c = ConsoleChar(m)) != EOF && c != '\n') {
        read++;
        if (length < LineCapacity) line[length++] = char(c);
    }
    const bool ended = c == EOF && read > 0;   // a last line without its line end still counts
    if (StopRequested() || (c != '\n' && !ended)) return LineRead::Ended;
    if (length > 0 && length == read && line[length - 1] == '\r') length--;
    if (c == '\n') DiscardConsoleInput();
    if (length >= LineCapacity) return LineRead::TooLong;
    line[length] = 0;
    return LineRead::Line;
}

// The text from position k of the line on (empty when the line is shorter).
const char* ArgumentAt(const char* line, size_t k) {
    return std::strlen(line) >= k ? line + k : "";
}

void CopyName(char* buffer, const char* name) {
    std::snprintf(buffer, MenuNameCapacity, "%s", name);
}

bool ChangeSpeed(Machine& m, const char* line) {
    long number = std::strtol(ArgumentAt(line, 2), nullptr, 10);
    if (number < MinSpeed) number = MinSpeed;
    if (number > MaxSpeed) number = MaxSpeed;
    m.cpu.TickPeriod = ComputeTickPeriod(int(number), m.options.ifreq);
    return false;
}

bool ChangeDisk(Machine& m, const char* line) {
    if (line[1] != 'a' && line[1] != 'b') return false;
    int drive = line[1] - 'a';
    char* buffer = m.storage.MenuDiskNames[drive];
    CopyName(buffer, ArgumentAt(line, 3));
    CloseDiskImage(m, drive);
    const char*& option = drive ? m.options.diskb : m.options.diska;
    option = OpenDiskImage(m, drive, buffer) ? buffer : nullptr;
    return false;
}

bool ChangeTape(Machine& m, const char* line) {
    char* buffer = m.storage.MenuTapeName;
    CopyName(buffer, ArgumentAt(line, 2));
    CloseTapeImage(m);
    Say(m, "Opening tape image %s... ", buffer);
    bool opened = OpenTapeImage(m, buffer);
    Say(m, opened ? "OK\n" : "FAILED\n");
    m.options.tape = opened ? buffer : nullptr;
    return false;
}

bool Quit(Machine& m, const char*) {
    m.cpu.RunFlag = 0;
    return true;
}

bool Back(Machine&, const char*) {
    return true;
}

struct MenuCommand {
    char letter;
    bool (*run)(Machine& m, const char* line);   // true: leave the menu
};

constexpr MenuCommand MenuCommands[] = {
    {'c', ChangeSpeed}, {'d', ChangeDisk}, {'t', ChangeTape}, {'q', Quit}, {'b', Back},
};

// Lines that start with no command letter, an empty one included, do nothing.
bool RunCommand(Machine& m, const char* line) {
    for (const MenuCommand& command : MenuCommands)
        if (command.letter == line[0]) return command.run(m, line);
    return false;
}

}  // namespace

void RunMenu(Machine& m) {
    DiscardConsoleInput();
    for (;;) {
        std::fflush(stdout);
        std::fprintf(stderr, MenuText, NameOrNone(m.options.diska), NameOrNone(m.options.diskb),
                     NameOrNone(m.options.tape), ShownSpeed(m));
        char line[LineCapacity + 1];
        const LineRead read = ReadLine(m, line);
        // Nobody left to answer, or the process is asked to stop: back.
        if (read == LineRead::Ended || StopRequested()) return;
        if (read == LineRead::TooLong) {
            std::fprintf(stderr, "Line too long (at most %zu characters): ignored\n", LineCapacity - 1);
            continue;
        }
        if (RunCommand(m, line)) return;
    }
}
