// Cartridge images and the bank switching of MegaROMs.
#include "machine/cartridge.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/megarom_mappers.h"
#include "machine/memory.h"
#include "machine/messages.h"
#include "sound/sound.h"

namespace {

constexpr int PlainRomMaxBlocks = 4;

int CartridgeSlot(int s) {
    return s + 1;
}

uint8_t MapperType(const Machine& m, int s) {
    return s == 0 ? m.options.romTypeA : m.options.romTypeB;
}

// The name the user typed for cartridge s, or none for the default name.
const char* GivenName(const Machine& m, int s) {
    return s == 0 ? m.options.cartAGiven : m.options.cartBGiven;
}

// Only regular files are cartridges: a FIFO or a device would hang the start
// or never end. Empty when the file can be opened; otherwise why not.
enum class FileState { Usable, Missing, Unusable };
FileState CheckCartridgeFile(const char* name, std::string& why) {
    struct stat info;
    if (stat(name, &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return FileState::Missing;
        why = std::strerror(errno);
        return FileState::Unusable;
    }
    if (S_ISDIR(info.st_mode)) why = "is a directory";
    else if (!S_ISREG(info.st_mode)) why = "not a regular file";
    return why.empty() ? FileState::Usable : FileState::Unusable;
}

// A reason printed under the start-up log's FAILED, whatever the verbose level.
void Explain(const char* format, int value) {
    std::printf("  ");
    std::printf(format, value);
    std::printf("\n");
}

// Gives the slot back to the empty page and frees the blocks of its image.
void ReleaseCartridge(Machine& m, int s) {
    uint8_t* empty = m.memory.EmptyPage;
    for (uint8_t*& block : m.carts.CartridgeBlocks[s]) {
        if (block != empty) std::free(block);
        block = empty;
    }
    for (uint8_t*& page : m.memory.SlotMap[CartridgeSlot(s)][0]) page = empty;
    m.carts.CartridgeBlockMask[s] = 0;
}

enum class ReadResult { Image, ShortBlock, NoMemory };

// Reads up to 2 MB in 8 KB blocks. An image must be a whole number of blocks;
// a damaged compressed stream or a lack of memory fails the same way.
ReadResult ReadBlocks(Machine& m, gzFile file, int s, int& count) {
    count = 0;
    while (count < MaxCartridgeBlocks) {
        auto* block = static_cast<uint8_t*>(std::malloc(PageSize8k));
        if (!block) return ReadResult::NoMemory;
        const int got = gzread(file, block, PageSize8k);
        if (got != PageSize8k) {
            std::free(block);
            return got == 0 ? ReadResult::Image : ReadResult::ShortBlock;
        }
        m.carts.CartridgeBlocks[s][count++] = block;
    }
    return ReadResult::Image;
}

// An image without "AB" at its start. 48 KB and 64 KB images that begin at
// 0000h (their header at 4000h) are the common case: they are not supported.
void ExplainMissingHeader(const char* name) {
    gzFile file = gzopen(name, "rb");
    if (!file) return;
    std::vector<unsigned char> image(MaxCartridgeBlocks * PageSize8k + 1);
    const int size = gzread(file, image.data(), unsigned(image.size()));
    gzclose(file);
    const bool headerAt4000 = size > 0x4001 && image[0x4000] == 'A' && image[0x4001] == 'B';
    if (headerAt4000 && (size == 0xC000 || size == 0x10000))
        Explain("%d KB cartridge images are not supported", size / 1024);
    else
        std::printf("  the file does not begin with the cartridge header \"AB\"\n");
}

CartridgeLoad Fail(Machine& m, int s) {
    Say(m, "FAILED\n");
    ReleaseCartridge(m, s);
    return CartridgeLoad::Failed;
}

CartridgeLoad PlaceMegaRom(Machine& m, int s, int blocks) {
    const uint8_t type = MapperType(m, s);
    const bool banks16k = type < MegaRomTypeCount && MegaRomMappers[type].banks16k;
    if (banks16k && blocks % 2 != 0) {
        Fail(m, s);
        Explain("a MegaROM with 16 KB banks needs whole 16 KB banks, not %d blocks of 8 KB", blocks);
        return CartridgeLoad::Failed;
    }
    const char* name = MegaRomTypeName(type);
    Say(m, "%s MegaROM\n", name ? name : "unknown");
    const int slot = CartridgeSlot(s);
    for (int p = 0; p < 4; ++p) {
        m.memory.SlotMap[slot][0][2 + p] = m.carts.CartridgeBlocks[s][p];
        m.carts.CartridgeBanks[s][p] = static_cast<uint16_t>(p);
    }
    m.carts.CartridgeBlockMask[s] = BlockNumberMask(blocks);
    return CartridgeLoad::Loaded;
}

// A plain ROM goes where its initialisation address points: byte 3 holds the
// address's high byte, its top two bits the 16 KB page.
CartridgeLoad PlacePlainRom(Machine& m, int s, int blocks) {
    int start = 2 * (m.carts.CartridgeBlocks[s][0][3] >> 6);
    if (blocks != 2 && blocks != 4) {
        Fail(m, s);
        Explain("%d KB cartridge images are not supported", blocks * 8);
        return CartridgeLoad::Failed;
    }
    if (blocks + start > 8) {
        Fail(m, s);
        Explain("a 32 KB image cannot start at %04Xh", start * PageSize8k);
        return CartridgeLoad::Failed;
    }
    if (blocks == 4 && start == 4) start = 2;
    Say(m, "%dkB at %04Xh\n", blocks * 8, start * PageSize8k);
    for (int i = 0; i < blocks; ++i) {
        m.memory.SlotMap[CartridgeSlot(s)][0][start + i] = m.carts.CartridgeBlocks[s][i];
    }
    m.carts.CartridgeBlockMask[s] = 0;
    return CartridgeLoad::Loaded;
}

// Shows block b at bank P of cartridge s; a block number past the image shows
// the empty page.
void SelectBank(Machine& m, int s, int bank, int block) {
    const int slot = CartridgeSlot(s);
    uint8_t* shown = block < MaxCartridgeBlocks ? m.carts.CartridgeBlocks[s][block] : m.memory.EmptyPage;
    m.carts.CartridgeBanks[s][bank] = static_cast<uint16_t>(block);
    m.memory.SlotMap[slot][0][2 + bank] = shown;
    if (m.memory.PageSlot[(2 + bank) / 2] == slot) m.cpu.bus.PageTable[2 + bank] = shown;
}

}  // namespace

CartridgeLoad LoadCartridge(Machine& m, const char* name, int s) {
    if (!name || s < 0 || s > 1) return CartridgeLoad::Absent;
    const char* given = GivenName(m, s);
    std::string why;
    switch (CheckCartridgeFile(name, why)) {
    case FileState::Missing:
        if (given) std::printf("Cartridge '%s' not found: starting without it\n", given);
        return CartridgeLoad::Absent;
    case FileState::Unusable:
        if (!given) return CartridgeLoad::Absent;
        std::printf("Cannot read cartridge '%s': %s\n", given, why.c_str());
        return CartridgeLoad::Failed;
    case FileState::Usable: break;
    }
    gzFile file = gzopen(name, "rb");
    if (!file) {
        std::printf("Cannot read cartridge '%s': %s\n", given ? given : name, std::strerror(errno));
        return CartridgeLoad::Failed;
    }
    unsigned char header[2] = {};
    const int got = gzread(file, header, sizeof header);
    gzclose(file);

    Say(m, "Found %s:\n", name);
    if (got != 2 || header[0] != 'A' || header[1] != 'B') {
        Say(m, "  Not a valid cartridge ROM\n");
        ExplainMissingHeader(name);
        return CartridgeLoad::Failed;
    }
    file = gzopen(name, "rb");
    if (!file) return CartridgeLoad::Failed;
    Say(m, "  Cartridge %c: Loading...", 'A' + s);
    ReleaseCartridge(m, s);
    int blocks = 0;
    const ReadResult read = ReadBlocks(m, file, s, blocks);
    gzclose(file);
    if (read != ReadResult::Image) {
        Fail(m, s);
        std::printf(read == ReadResult::NoMemory ? "  not enough memory for the image\n"
                                                 : "  the image is not a whole number of 8 KB blocks (or it is damaged)\n");
        return CartridgeLoad::Failed;
    }
    Say(m, "%d blocks...", blocks);
    if (blocks > PlainRomMaxBlocks) return PlaceMegaRom(m, s, blocks);
    return PlacePlainRom(m, s, blocks);
}

void CartridgeWrite(Machine& m, uint16_t address, uint8_t value) {
    if (address < 0x4000 || address >= 0xC000) return;
    const int slot = m.memory.PageSlot[address >> 14];
    if (slot != 1 && slot != 2) return;
    const int s = slot - 1;
    const uint8_t type = MapperType(m, s);
    if (type >= MegaRomTypeCount) {
        std::printf("Unknown MegaROM type %d\n", type);
        return;
    }
    const MegaRomMapper& mapper = MegaRomMappers[type];
    // The SCC answers whatever banks are selected, even without a MegaROM.
    if (mapper.scc && (address & 0xFF00) == 0x9800) {
        const uint8_t reg = address & 0xFF;
        m.carts.SccRegisters[reg] = value;
        SoundSccEntry(m, reg, value);
        return;
    }
    const int bank = mapper.decode(address);
    const uint8_t mask = m.carts.CartridgeBlockMask[s];
    if (bank < 0 || mask == 0) return;
    const int block = mapper.banks16k ? 2 * (value & mask) : value & mask;
    if (m.carts.CartridgeBanks[s][bank] == block) return;
    SelectBank(m, s, bank, block);
    const int at = 0x4000 + bank * PageSize8k;
    if (!mapper.banks16k) {
        Trace(m, VerboseMapperTrace, "ROM-MAPPER: 8kB block %d at %04Xh\n", block, at);
        return;
    }
    Trace(m, VerboseMapperTrace, "ROM-MAPPER: 16kB block %d at %04Xh\n", block, at);
    SelectBank(m, s, bank + 1, block + 1);
}

void ReleaseCartridges(Machine& m) {
    ReleaseCartridge(m, 0);
    ReleaseCartridge(m, 1);
}
