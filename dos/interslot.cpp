// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/interslot.h"

#include "cpu/z80.h"
#include "machine/machine.h"

namespace dos {

namespace {

// Slot `id` into `page`, as the slot registers select it.
void SelectSlot(Machine& m, int page, uint8_t id) {
    const int shift = 2 * page;
    const uint8_t primary = id & 3, subslot = (id >> 2) & 3;
    // Only slot 3 is expanded here; its register is written with it in page 3.
    if ((id & 0x80) && primary == 3)
        WriteSubslotRegister(m, uint8_t((m.memory.SubslotRegister & ~(3 << shift)) | subslot << shift));
    WritePrimarySlot(m, uint8_t((m.memory.PrimarySlotRegister & ~(3 << shift)) | primary << shift));
}

SlotFrame Current(const Machine& m) {
    return {m.memory.PrimarySlotRegister, m.memory.SubslotRegister};
}

void Restore(Machine& m, const SlotFrame& f) {
    WriteSubslotRegister(m, f.subslot);
    WritePrimarySlot(m, f.primary);
}

// Runs `access` with slot `id` in the page of `address`, then puts the
// slots back.
template <class Access>
void InSlot(Machine& m, uint8_t id, uint16_t address, Access access) {
    const SlotFrame before = Current(m);
    SelectSlot(m, address >> 14, id);
    access();
    Restore(m, before);
}

void PushFrame(Machine& m, const SlotFrame& f) {
    DosState& d = m.dos;
    if (d.slotFrameCount < MostSlotFrames) d.slotFrames[d.slotFrameCount] = f;
    ++d.slotFrameCount;
}

}  // namespace

void TrapRdslt(Machine& m, Z80Cpu& cpu) {
    if (!m.dos.installed) return;
    uint8_t value = 0;
    InSlot(m, cpu.AF.b.h, cpu.HL.w, [&] { value = ReadMemory(m, cpu.HL.w); });
    cpu.AF.b.h = value;
}

void TrapWrslt(Machine& m, Z80Cpu& cpu) {
    if (!m.dos.installed) return;
    InSlot(m, cpu.AF.b.h, cpu.HL.w, [&] { WriteMemory(m, cpu.HL.w, cpu.DE.b.l); });
}

void TrapEnaslt(Machine& m, Z80Cpu& cpu) {
    if (m.dos.installed) SelectSlot(m, cpu.HL.b.h >> 6, cpu.AF.b.h);
}

void TrapCalslt(Machine& m, Z80Cpu& cpu) {
    if (!m.dos.installed) return;
    PushFrame(m, Current(m));
    SelectSlot(m, cpu.IX.w >> 14, cpu.IY.b.h);
}

// CALLF: RST 30h, then the slot and the address; the return goes past them.
void TrapCallf(Machine& m, Z80Cpu& cpu) {
    if (!m.dos.installed) return;
    const uint16_t at = uint16_t(ReadMemory(m, cpu.SP.w) | ReadMemory(m, uint16_t(cpu.SP.w + 1)) << 8);
    SlotFrame f = Current(m);
    f.indexesKept = true;
    f.ix = cpu.IX.w;
    f.iy = cpu.IY.w;
    PushFrame(m, f);
    cpu.IY.b.h = ReadMemory(m, at);
    cpu.IX.w = uint16_t(ReadMemory(m, uint16_t(at + 1)) | ReadMemory(m, uint16_t(at + 2)) << 8);
    const uint16_t back = uint16_t(at + 3);
    WriteMemory(m, cpu.SP.w, uint8_t(back));
    WriteMemory(m, uint16_t(cpu.SP.w + 1), uint8_t(back >> 8));
    SelectSlot(m, cpu.IX.w >> 14, cpu.IY.b.h);
}

void TrapCalsltBack(Machine& m, Z80Cpu& cpu) {
    DosState& d = m.dos;
    if (!d.installed || d.slotFrameCount == 0) return;
    --d.slotFrameCount;
    if (d.slotFrameCount >= MostSlotFrames) return;   // deeper than kept: the slots stay
    const SlotFrame& f = d.slotFrames[d.slotFrameCount];
    Restore(m, f);
    if (f.indexesKept) {
        cpu.IX.w = f.ix;
        cpu.IY.w = f.iy;
    }
}

}  // namespace dos
