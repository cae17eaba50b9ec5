#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/file_names.h"

namespace fs = std::filesystem;

namespace {

// A scratch program directory and working directory for one test.
struct OptionRun {
    fs::path dir;
    EmuOptions options;
    std::unique_ptr<CommandLine> cl = std::make_unique<CommandLine>();
    std::vector<std::string> args;
    std::vector<char*> argv;
    std::string output;
    fs::path oldCwd = fs::current_path();

    OptionRun() {
        dir = fs::temp_directory_path() / ("tavo-options-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(counter++));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        cl->options = &options;
        cl->programDirectory = dir.string() + "/";
    }
    ~OptionRun() {
        fs::current_path(oldCwd);
        fs::remove_all(dir);
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    bool Run(std::vector<std::string> line) {
        args = {"tavo"};
        args.insert(args.end(), line.begin(), line.end());
        argv.clear();
        for (auto& a : args) argv.push_back(a.data());
        testing::internal::CaptureStdout();
        bool ok = ReadAllOptions(*cl, int(argv.size()), argv.data());
        output = testing::internal::GetCapturedStdout();
        return ok;
    }
    static inline int counter = 0;
};

}  // namespace

TEST(Options, ParseErrorsPrintTheirMessage) {
    struct Case {
        std::vector<std::string> line;
        const char* message;
    } cases[] = {
        {{"a.rom", "b.rom", "c.rom"}, "Excessive filename 'c.rom'\n"},
        {{"-bogus"}, "Wrong option '-bogus'\n"},
        {{"-sy", "0"}, "Wrong option '-sy'\n"},   // the help page shows it; the alias table does not
        {{"-shm"}, "Wrong option '-shm'\n"},
        {{"-msxdos2"}, "Wrong option '-msxdos2'\n"},
        {{"-Verbose", "1"}, "Wrong option '-Verbose'\n"},
        {{"-ram"}, "-ram: Missing parameter\n"},
        {{"-rom", "1", "-rom", "2", "-rom", "3"}, "Excessive -rom option\n"},
    };
    for (const Case& c : cases) {
        OptionRun run;
        EXPECT_FALSE(run.Run(c.line)) << c.message;
        EXPECT_EQ(run.output, c.message);
    }
}

TEST(Options, ValuesAreStoredAsTheOptionTableSays) {
    struct Case {
        std::vector<std::string> line;
        int EmuOptions::*field;
        int expected;
    } intCases[] = {
        {{"-cpu", "250"}, &EmuOptions::cpuspeed, 250},
        {{"-chipset", "0"}, &EmuOptions::chipset, 1},
        {{"-chipset", "1"}, &EmuOptions::chipset, 0},
        {{"-chipset", "255"}, &EmuOptions::chipset, 0},
        {{"-ms", "1"}, &EmuOptions::modeswitch, 1},
        {{"-ld", "12abc"}, &EmuOptions::linedelay, 12},
        {{"-ifreq", "0"}, &EmuOptions::ifreq, 50},
        {{"-sync", "-5"}, &EmuOptions::sync, -5},   // a value may begin with '-'
    };
    for (const auto& c : intCases) {
        OptionRun run;
        ASSERT_TRUE(run.Run(c.line)) << run.output;
        EXPECT_EQ(run.options.*c.field, c.expected) << c.line[0] << " " << c.line[1];
    }
    struct UperiodCase {
        std::vector<std::string> line;
        int expected;
    } uperiodCases[] = {
        {{}, 0},
        {{"-up", "0"}, 2},
        {{"-up", "256"}, 2},    // low byte 0
        {{"-up", "21"}, 2},
        {{"-up", "20"}, 20},
        {{"-uperiod", "3"}, 3},
        {{"-sync", "0"}, 2},    // no synchronisation and no period chosen
        {{"-sync", "0", "-up", "5"}, 5},
    };
    for (const auto& c : uperiodCases) {
        OptionRun run;
        ASSERT_TRUE(run.Run(c.line));
        EXPECT_EQ(run.options.uperiod, c.expected) << testing::PrintToString(c.line);
    }
    OptionRun run;
    ASSERT_TRUE(run.Run({"-verbose", "258", "-vol", "300", "-gamma", "1.5", "-msx1"}));
    EXPECT_EQ(run.options.verbose, 2);
    EXPECT_EQ(run.options.volume, 44);
    EXPECT_DOUBLE_EQ(run.options.gamma, 1.5);
    EXPECT_EQ(run.options.model, 0);
}

TEST(Options, SpeakerChannelLists) {
    struct Case {
        const char* list;
        std::vector<int> expected;
    } cases[] = {
        {"1,12,-1,5", {1, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}},
        {"4", {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"1,2,3,4,5,6,7,8,9,10,11,1,2", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        OptionRun run;
        ASSERT_TRUE(run.Run({"-spkch", c.list}));
        std::vector<int> got(run.options.speakerchannels, run.options.speakerchannels + 11);
        EXPECT_EQ(got, c.expected) << c.list;
    }
}

TEST(Options, RomOptionsCountPerPass) {
    struct Case {
        std::string global, cartA, cartB;
        std::vector<std::string> line;
        int typeA, typeB;
    } cases[] = {
        {"", "", "", {"-rom", "3"}, 3, 3},
        {"", "", "", {"-rom", "3", "-rom", "4"}, 3, 4},
        // each source may hold two: the command line's first sets both again
        {"-rom 1 -rom 2", "", "", {"-rom", "3"}, 3, 3},
        {"-rom 1 -rom 2", "", "", {}, 1, 2},
        // the two cartridge files are one pass: B's -rom alone is that pass's first
        {"", "", "-rom 5", {}, 5, 5},
        {"", "-rom 2", "-rom 5", {}, 2, 5},
    };
    for (const Case& c : cases) {
        OptionRun run;
        if (!c.global.empty()) run.Write("tavo-dos.cfg", c.global);
        if (!c.cartA.empty()) run.Write("CARTA.cfg", c.cartA);
        if (!c.cartB.empty()) run.Write("CARTB.cfg", c.cartB);
        ASSERT_TRUE(run.Run(c.line)) << run.output;
        EXPECT_EQ(run.options.romTypeA, c.typeA) << c.global << "|" << c.cartA << "|" << c.cartB;
        EXPECT_EQ(run.options.romTypeB, c.typeB) << c.global << "|" << c.cartA << "|" << c.cartB;
    }
}

TEST(Options, LaterSourcesOverrideEarlierOnes) {
    OptionRun run;
    run.Write("tavo-dos.cfg", "-ram 16 -vram 8 -video 1 -scc 0");
    run.Write("game.cfg", "-vram 12\n-video 2");
    ASSERT_TRUE(run.Run({"game.rom", "-video", "3"})) << run.output;
    EXPECT_EQ(run.options.ram, 16);
    EXPECT_EQ(run.options.vram, 12);
    EXPECT_EQ(run.options.video, 3);
    EXPECT_EQ(run.options.scc, 0);
}

TEST(Options, ErrorsInConfigurationFilesEndTheProgram) {
    OptionRun global;
    global.Write("tavo-dos.cfg", "-nosaver");
    EXPECT_FALSE(global.Run({}));
    EXPECT_EQ(global.output, "Wrong option '-nosaver'\n");

    OptionRun cart;
    cart.Write("CARTA.cfg", "-ram");
    EXPECT_FALSE(cart.Run({}));
    EXPECT_EQ(cart.output, "-ram: Missing parameter\n");

    // A file name in a configuration file counts against the two of its pass
    // but selects no cartridge.
    OptionRun names;
    names.Write("tavo-dos.cfg", "x.rom y.rom z.rom");
    EXPECT_FALSE(names.Run({}));
    EXPECT_EQ(names.output, "Excessive filename 'z.rom'\n");
    OptionRun two;
    two.Write("tavo-dos.cfg", "x.rom y.rom");
    ASSERT_TRUE(two.Run({"a.rom"}));
    EXPECT_EQ(std::string(two.options.cartA), two.dir.string() + "/a.rom");
}

TEST(Options, FileNamesAreCompletedOnlyWhenKnownEarly) {
    OptionRun run;
    std::string d = run.dir.string();
    run.Write("tavo-dos.cfg", "-diska game -tape sub/../tape");
    ASSERT_TRUE(run.Run({"-diskb", "other", "cart"}));
    EXPECT_EQ(std::string(run.options.diska), d + "/game.dsk");
    EXPECT_EQ(std::string(run.options.tape), d + "/tape.cas");
    EXPECT_EQ(std::string(run.options.diskb), "other");   // set by the command line: as given
    EXPECT_EQ(std::string(run.options.cartA), d + "/cart.rom");
    EXPECT_EQ(std::string(run.options.cartB), d + "/CARTB.ROM");
}

TEST(Options, WithoutCartridgesCartaCfgIsRead) {
    OptionRun run;
    run.Write("carta.cfg", "-cpu 300");
    run.Write("CARTA.cfg", "-cpu 400");
    ASSERT_TRUE(run.Run({}));
    EXPECT_EQ(std::string(run.options.cartA), run.dir.string() + "/CARTA.ROM");
    EXPECT_EQ(run.options.cpuspeed, 400);   // names keep their case on this host
}

TEST(Options, ConfigurationFileLimits) {
    // A full 1024-byte file without a terminator: its last token still ends,
    // and bytes past 1024 are not read.
    OptionRun full;
    std::string text = "-ram 9" + std::string(1024 - 6 - 7, ' ') + "-cpu 77";
    ASSERT_EQ(text.size(), 1024u);
    full.Write("tavo-dos.cfg", text + "1 -ram 1");
    ASSERT_TRUE(full.Run({})) << full.output;
    EXPECT_EQ(full.options.cpuspeed, 77);
    EXPECT_EQ(full.options.ram, 9);

    // More tokens than the list holds (argument 0 and 255): the rest is
    // dropped with a message, and parsing goes on with what was kept.
    OptionRun many;
    std::string lots = "-msx1";
    while (lots.size() < 1000) lots += " -ld 1";
    lots += " -ld 7";
    many.Write("tavo-dos.cfg", lots);
    ASSERT_TRUE(many.Run({})) << many.output;
    EXPECT_NE(many.output.find("the rest is ignored"), std::string::npos);
    EXPECT_EQ(many.options.linedelay, 1);
}

TEST(FileNames, Completion) {
    struct Case {
        const char* name;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"/a/b/game", "rom", "/a/b/game.rom"},
        {"/a/b/game.bin", "rom", "/a/b/game.bin"},
        {"/a.dir/game", "dsk", "/a.dir/game.dsk"},
        {"/a/./b/../c/Disk", "dsk", "/a/c/Disk.dsk"},
        {"\\x\\y\\z.cas", "cas", "/x/y/z.cas"},
        {"/../../top", "rom", "/top.rom"},
    };
    for (const Case& c : cases) {
        char out[FileNameCapacity];
        ASSERT_TRUE(CompleteFileName(c.name, c.extension, out, sizeof out));
        EXPECT_STREQ(out, c.expected);
    }
    char small[16];
    EXPECT_FALSE(CompleteFileName("/a/very/long/name/indeed", "rom", small, sizeof small));
    EXPECT_EQ(ConfigNameFor("/x.y/game.rom"), "/x.y/game.cfg");
    EXPECT_EQ(ConfigNameFor("/x.y/game"), "/x.y/game.cfg");
}

TEST(FileNames, SystemRomsPreferLowerCase) {
    OptionRun run;
    std::string d = run.dir.string() + "/";
    EXPECT_EQ(ResolveRomName("MSX.ROM", d), d + "msx.rom");   // neither exists
    run.Write("MSX2.ROM", "x");
    EXPECT_EQ(ResolveRomName("MSX2.ROM", d), d + "MSX2.ROM");
    run.Write("msx2.rom", "x");
    EXPECT_EQ(ResolveRomName("MSX2.ROM", d), d + "msx2.rom");
}
