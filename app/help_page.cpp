#include "app/help_page.h"

#include <unistd.h>

#include <iterator>

namespace {

constexpr const char* HelpLines[] = {
    "Usage: tavo [-option1 [-option2...]] [filename1] [filename2]",
    "[filename1] = name of file to load as cartridge A",
    "[filename2] = name of file to load as cartridge B",
    "[-option]   =",
    "  -help                       - Print this help page",
    "  -verbose <level>            - Select debugging messages [1]",
    "                                0 - Silent       1 - Startup messages",
    "                                2 - V9938 ops    4 - Disk",
    "                                8 - Memory      16 - Illegal Z80 ops",
    "  -ifreq <frequency>          - Set external interrupts frequency [50Hz]",
    "  -cpuspeed [-cpu] <value>    - Set Z80 CPU speed [100%]",
    "  -uperiod [-up] <period>     - Number of interrupts per screen update [0]",
    "                                Select 0 to enable real-time refresh checking",
    "  -sync [-sy] <mode>          - Select sync mode [1]",
    "                                0 - Do not sync emulation",
    "                                1 - Sync emulation on every VDP interrupt",
    "  -printer <filename>         - Redirect printer output to file [stdout]",
    "  -ram <pages>                - Number of 16kB RAM pages [4/8/8]",
    "  -vram <pages>               - Number of 16kB VRAM pages [2/4/4]",
    "  -msx1/-msx2/-msx2+          - Select MSX model [-msx2]",
    "  -adjust <mode>              - Set VDP screen adjustments emulation mode[3]",
    "                                0 - No screen adjustment support",
    "                                1 - Only support horizontal screen adjustment",
    "                                2 - Only support vertical screen adjustment",
    "                                3 - Full screen adjustment support",
    "  -linedelay [-ld] <value>    - Set screen refresh delay [3 scanlines]",
    "  -sprite <mode>              - Select sprite emulation mode [0]",
    "                                0 - Show all sprites",
    "                                1 - Limit number of sprites per row to 4/8",
    "  -rom <type>                 - Select MegaROM mapper type [0]",
    "                                0 - Konami 8kB    1 - Konami 16kB",
    "                                2 - Konami5 8kB   3 - Konami4 8kB",
    "                                4 - ASCII 8kB     5 - ASCII 16kB",
    "  -diska <filename>           - Set disk image used for drive A: [DRIVEA.DSK]",
    "  -diskb <filename>           - Set disk image used for drive B: [DRIVEB.DSK]",
    "  -tape <filename>            - Set tape image [MSX.CAS]",
    "  -font <filename>            - Set fixed font for text modes [DEFAULT.FNT]",
    "  -serial <filename>          - Redirect serial I/O to a file [stdin/stdout]",
    "  -logsnd <filename>          - Write soundtrack to a file [off]",
    "  -painter <mode>             - Load/Do not load PAINTER.ROM [0]",
    "                                0 - Do not load PAINTER.ROM",
    "                                1 - Load PAINTER.ROM",
    "  -joystick <mode>            - Set joystick mode [1]",
    "                                0 - No joystick support",
    "                                1 - Emulate joystick at port 1",
    "                                2 - Emulate joystick at port 2",
    "  -swapbuttons [-swap] <mode> - Swap/Do not swap buttons [0]",
    "                                0 - Do not swap buttons",
    "                                1 - Swap joystick buttons",
    "  -video <mode>               - Set video mode[2 in a window, else 0]",
    "                                0 - 320x200       1 - 320x240",
    "                                2 - 640x480       3 - 256x212",
    "  -chipset <chipset>          - Set SVGA chipset[1]",
    "                                0 - VESA          1 - S3",
    "                                255 - Detect",
    "  -modeswitch [-ms] <mode>    - Allow/Don't allow VGA mode switches [0]",
    "                                0 - Don't allow VGA mode switches",
    "                                1 - Allow VGA mode switches",
    "  -gamma <value>              - Select gamma adjustment value [1.0]",
    "  -palette <mode>             - Select the video chip's colours [0]",
    "                                0 - The model's: TMS9918 on -msx1, else V9938",
    "                                1 - TMS9918 fixed colours  2 - V9938 palette",
    "  -sound <mode>               - Set sound mode[6]",
    "                                0 - No sound      1 - PC Speaker",
    "                                2 - Adlib         3 - SoundBlaster",
    "                                4 - GUS           5 - SB AWE32",
    "                                6 - The MSX chips synthesised",
    "                                255 - Detect a PC card (1-5)",
    "  -psg <chip>                 - Select the PSG (-sound 6 only) [0]",
    "                                0 - YM2149 (32-step envelope)",
    "                                1 - AY-3-8910 (16-step envelope)",
    "  -soundrate [-sr] <rate>     - Set the output rate (-sound 6 only) [44100]",
    "                                44100 or 48000 Hz",
    "  -scc <mode>                 - Set SCC emulation mode[1]",
    "                                0 - SCC emulation off",
    "                                1 - SCC emulation on",
    "  -fmpac <mode>               - Set FM-PAC emulation mode[0, -msx2+ 4]",
    "                                0 - FM-PAC emulation off  1 - on the OPL",
    "                                2 - on MIDI     3 - OPL, drums also on MIDI",
    "                                4 - the YM2413 itself (-sound 6)",
    "  -soundfont <file>           - Select the SoundFont of the MIDI synthesizer",
    "  -stereo <level>             - Set sound panning level[0]",
    "                                0 - Mono        100 - Maximum",
    "  -volume [-vol] <volume>     - Set initial volume[10]",
    "                                0 - Quiet        15 - Maximum",
    "  -reverb <level>             - Select reverb send level (SB AWE32 only) [7]",
    "                                0 - Minimum     100 - Maximum",
    "  -chorus <level>             - Select chorus send level (SB AWE32 only) [0]",
    "                                0 - Minimum     100 - Maximum",
    "  -soundquality [-sq] <value> - Set sound quality (SoundBlaster only) [3]",
    "                                0 - Lowest        5 - Highest",
    "  -speakerchannels [-spkch] <channel list>",
    "                              - Select PC Speaker channel list [3,2,1]",
};

constexpr int ScreenLines = 24;

// Waits for one key at a full screen: one character, then the rest of the
// input line is discarded. Without a terminal there is nobody to wait for.
void WaitForMore(std::FILE* in) {
    std::printf("-- More --");
    std::fflush(stdout);
    if (isatty(fileno(in))) {
        int c = std::fgetc(in);
        while (c != '\n' && c != EOF) c = std::fgetc(in);
    }
    std::printf("\n\n");
}

}  // namespace

void PrintBanner() {
    std::printf("Tavo 0.1 - an MSX, MSX2 and MSX2+ emulator\n");
    std::printf("Copyright (C) 2026 the Tavo developers\n");
    std::printf("Free software, without warranty of any kind\n");
}

// A full screen waits for a key, unless the page has ended.
void PrintHelp(std::FILE* in) {
    int shown = 3;   // the banner is on screen
    for (const char* const& line : HelpLines) {
        std::printf("%s\n", line);
        if (++shown == ScreenLines && &line != std::end(HelpLines) - 1) {
            WaitForMore(in);
            shown = 1;
        }
    }
}
