// SPDX-License-Identifier: GPL-3.0-or-later
#include "debug/memory_views.h"

#include "debug/machine_context.h"
#include "debug/numbers.h"
#include "machine/cartridge.h"
#include "machine/machine.h"
#include "machine/memory.h"

namespace debugger {

namespace {

// A block of the machine that holds memory of its own (not the shared empty page).
const uint8_t* RealBlock(const Machine& m, const uint8_t* block) {
    return block && block != m.memory.EmptyPage ? block : nullptr;
}

bool SlotExists(const MemoryView& v) {
    return v.slot >= 0 && v.slot < 4 && v.subslot >= 0 && v.subslot < 4 && (v.slot == 3 || v.subslot == 0);
}

const uint8_t* RamSegment(const Machine& m, int segment) {
    return segment >= 0 && segment < MaxRamBlocks ? RealBlock(m, m.memory.RamBlocks[segment]) : nullptr;
}

const uint8_t* RomBlock(const Machine& m, int cartridge, int block) {
    if (cartridge < 0 || cartridge > 1 || block < 0 || block >= MaxCartridgeBlocks) return nullptr;
    return RealBlock(m, m.carts.CartridgeBlocks[cartridge][block]);
}

}  // namespace

uint32_t ViewSize(const Machine& m, const MemoryView& v) {
    switch (v.space) {
    case MemorySpace::Processor: return 0x10000;
    case MemorySpace::Slot: return SlotExists(v) ? 0x10000 : 0;
    case MemorySpace::RamSegment: return RamSegment(m, v.segment) ? RamBlockSize : 0;
    case MemorySpace::RomBlock: return RomBlock(m, v.slot, v.segment) ? PageSize8k : 0;
    case MemorySpace::Vram: return m.vdp.Vram ? m.vdp.VramSize : 0;
    }
    return 0;
}

uint8_t PeekView(const Machine& m, const MemoryView& v, uint32_t address) {
    if (address >= ViewSize(m, v)) return 0xFF;
    switch (v.space) {
    case MemorySpace::Processor: return MachineContext(m).Peek(uint16_t(address));
    case MemorySpace::Slot: {
        const uint8_t* page = m.memory.SlotMap[v.slot][v.subslot][address >> 13];
        return page ? page[address & 0x1FFF] : 0xFF;
    }
    case MemorySpace::RamSegment: return RamSegment(m, v.segment)[address];
    case MemorySpace::RomBlock: return RomBlock(m, v.slot, v.segment)[address];
    case MemorySpace::Vram: return m.vdp.Vram[address];
    }
    return 0xFF;
}

bool PokeView(Machine& m, const MemoryView& v, uint32_t address, uint8_t value) {
    if (address >= ViewSize(m, v)) return false;
    uint8_t* target = nullptr;
    switch (v.space) {
    case MemorySpace::Processor:
        // Plain RAM only: FFFFh is the sub-slot register where slot 3 is expanded.
        if (m.cpu.bus.WritePage[address >> 13] && (address != 0xFFFF || m.memory.PageSlot[3] != 3))
            target = &m.cpu.bus.WritePage[address >> 13][address & 0x1FFF];
        break;
    case MemorySpace::Slot:
        // Slot 3-2 holds the RAM, as the mapper shows it.
        if (v.slot == 3 && v.subslot == 2 && RealBlock(m, m.memory.SlotMap[3][2][address >> 13]))
            target = &m.memory.SlotMap[3][2][address >> 13][address & 0x1FFF];
        break;
    case MemorySpace::RamSegment: target = m.memory.RamBlocks[v.segment] + address; break;
    case MemorySpace::Vram: target = m.vdp.Vram + address; break;
    case MemorySpace::RomBlock: break;
    }
    if (!target) return false;
    *target = value;
    if (v.space == MemorySpace::Vram) ++m.vdp.ChangeCount;
    return true;
}

std::optional<MemoryView> ParseMemoryView(const std::string& text) {
    MemoryView v;
    uint32_t a = 0, b = 0;
    if (text == "cpu") return v;
    if (text == "vram") {
        v.space = MemorySpace::Vram;
        return v;
    }
    if (text.starts_with("slot:")) {
        const std::string rest = text.substr(5);
        const size_t dash = rest.find('-');
        if (!ParseDecimal(rest.substr(0, dash), 3, a) ||
            (dash != std::string::npos && !ParseDecimal(rest.substr(dash + 1), 3, b)))
            return std::nullopt;
        v.space = MemorySpace::Slot;
        v.slot = int(a);
        v.subslot = int(b);
        return SlotExists(v) ? std::optional(v) : std::nullopt;
    }
    if (text.starts_with("ram:") && ParseDecimal(text.substr(4), MaxRamBlocks - 1, a)) {
        v.space = MemorySpace::RamSegment;
        v.segment = int(a);
        return v;
    }
    if (text.size() > 6 && text.starts_with("rom:") && (text[4] == 'A' || text[4] == 'B') && text[5] == ':' &&
        ParseDecimal(text.substr(6), MaxCartridgeBlocks - 1, a)) {
        v.space = MemorySpace::RomBlock;
        v.slot = text[4] - 'A';
        v.segment = int(a);
        return v;
    }
    return std::nullopt;
}

}  // namespace debugger
