// SPDX-License-Identifier: GPL-3.0-or-later
// Memory as a debugger shows it: as the processor sees it now, as a slot or
// sub-slot shows it whatever is selected, one RAM mapper segment, one 8 KB
// block of a cartridge, or the VRAM. Reading changes nothing (no mapper, no
// sub-slot register, no port sees it); a place that holds nothing reads FFh.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

struct Machine;

namespace debugger {

enum class MemorySpace : uint8_t {
    Processor,     // 0000h-FFFFh as the processor reads now
    Slot,          // 0000h-FFFFh of slot `slot`, sub-slot `subslot`
    RamSegment,    // 0000h-3FFFh of the mapper's 16 KB segment `segment`
    RomBlock,      // 0000h-1FFFh of 8 KB block `segment` of cartridge `slot` (0: A, 1: B)
    Vram,          // the video memory
};

struct MemoryView {
    MemorySpace space = MemorySpace::Processor;
    int slot = 0, subslot = 0, segment = 0;
};

// The byte at address in the view.
uint8_t PeekView(const Machine& m, const MemoryView& view, uint32_t address);
// The view's size in bytes, 0 when it names nothing the machine has (no
// such slot, segment or block).
uint32_t ViewSize(const Machine& m, const MemoryView& view);
// Writes a byte where the view shows RAM or VRAM (as a debugger's memory
// editor does: no mapper or port sees it); false where it shows ROM or
// nothing.
bool PokeView(Machine& m, const MemoryView& view, uint32_t address, uint8_t value);
// "cpu", "slot:3-2", "ram:5", "rom:A:12", "vram": the view, or nothing.
std::optional<MemoryView> ParseMemoryView(const std::string& text);

}  // namespace debugger
