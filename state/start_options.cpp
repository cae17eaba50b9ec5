// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/start_options.h"

#include <climits>
#include <cstdlib>

#include "machine/machine.h"

namespace {

constexpr size_t PathLimit = 4096;

std::string AbsolutePath(const char* name) {
    if (!name || !*name) return {};
    char resolved[PATH_MAX];
    if (realpath(name, resolved)) return resolved;
    return name;
}

const char* NameOrNone(const std::string& path) {
    return path.empty() ? nullptr : path.c_str();
}

}  // namespace

void Serialize(StateArchive& a, StartOptions& o) {
    a.Ranged(o.model, 0, 2);
    a.Ranged(o.ram, 1, 256);
    a.Ranged(o.vram, 1, 16);
    a.Ranged(o.ifreq, 1, 1000);
    a.Ranged(o.cpuspeed, 10, 1000);
    a.Ranged(o.adjust, 0, 3);
    a.Ranged(o.linedelay, 0, 212);
    a.Field(o.sprite);
    a.Ranged(o.palette, 0, 2);
    a.Field(o.romType);
    for (std::string& name : o.cartridge) a.Text(name, PathLimit);
    for (std::string& name : o.disk) a.Text(name, PathLimit);
    a.Text(o.tape, PathLimit);
    a.Field(o.painter);
    a.Ranged(o.joystick, 0, 2);
    a.Field(o.swapbuttons);
    a.Field(o.sound);
    a.Field(o.scc);
    a.Field(o.fmpac);
    a.Ranged(o.stereo, 0, 100);
    a.Ranged(o.volume, 0, 15);
    a.Field(o.reverb);
    a.Field(o.chorus);
    a.Field(o.soundquality);
    a.Field(o.speakerchannels);
}

StartOptions StartOptionsOf(const Machine& m) {
    const EmuOptions& e = m.options;
    StartOptions o;
    o.model = e.model;
    o.ram = e.ram;
    o.vram = e.vram;
    o.ifreq = e.ifreq;
    o.cpuspeed = e.cpuspeed;
    o.adjust = e.adjust;
    o.linedelay = e.linedelay;
    o.sprite = e.sprite;
    o.palette = e.palette;
    o.romType[0] = e.romTypeA;
    o.romType[1] = e.romTypeB;
    for (int s = 0; s < 2; s++)
        if (m.carts.CartridgeBlocks[s][0] && m.carts.CartridgeBlocks[s][0] != m.memory.EmptyPage)
            o.cartridge[s] = AbsolutePath(s == 0 ? e.cartA : e.cartB);
    for (int d = 0; d < DriveCount; d++)
        if (DiskReady(m, d)) o.disk[d] = AbsolutePath(m.storage.drives[d].ImageName.c_str());
    if (m.storage.TapeStream) o.tape = AbsolutePath(e.tape);
    o.painter = e.painter;
    o.joystick = m.host.joystickEnabled ? e.joystick + 1 : 0;
    o.swapbuttons = e.swapbuttons;
    o.sound = e.sound;
    o.scc = e.scc;
    o.fmpac = e.fmpac;
    o.stereo = e.stereo;
    o.volume = m.sound.MasterVolume;
    o.reverb = e.reverb;
    o.chorus = e.chorus;
    o.soundquality = e.soundquality;
    for (int i = 0; i < 11; i++) o.speakerchannels[i] = e.speakerchannels[i];
    return o;
}

void ApplyStartOptions(const StartOptions& o, EmuOptions& e) {
    e.model = o.model;
    e.ram = o.ram;
    e.vram = o.vram;
    e.ifreq = o.ifreq;
    e.cpuspeed = o.cpuspeed;
    e.adjust = o.adjust;
    e.linedelay = o.linedelay;
    e.sprite = o.sprite;
    e.palette = o.palette;
    e.romTypeA = o.romType[0];
    e.romTypeB = o.romType[1];
    e.romTypeChosen[0] = e.romTypeChosen[1] = true;   // as the first run found them
    e.cartA = e.cartAGiven = NameOrNone(o.cartridge[0]);
    e.cartB = e.cartBGiven = NameOrNone(o.cartridge[1]);
    e.diska = NameOrNone(o.disk[0]);
    e.diskb = NameOrNone(o.disk[1]);
    e.diskGiven[0] = e.diska != nullptr;
    e.diskGiven[1] = e.diskb != nullptr;
    e.tape = NameOrNone(o.tape);
    e.painter = o.painter;
    e.joystick = o.joystick;
    e.swapbuttons = o.swapbuttons;
    e.sound = o.sound;
    e.scc = o.scc;
    e.fmpac = o.fmpac;
    e.stereo = o.stereo;
    e.volume = o.volume;
    e.reverb = o.reverb;
    e.chorus = o.chorus;
    e.soundquality = o.soundquality;
    for (int i = 0; i < 11; i++) e.speakerchannels[i] = o.speakerchannels[i];
}

std::string MachineDifference(const StartOptions& stored, const StartOptions& running) {
    static const char* const Models[] = {"MSX1", "MSX2", "MSX2+"};
    auto differ = [](const char* what, long long a, long long b) {
        return std::string(what) + " " + std::to_string(a) + " in the state, " + std::to_string(b) + " here";
    };
    if (stored.model != running.model)
        return std::string("the state is of an ") + Models[stored.model % 3] + ", this machine is an " +
               Models[running.model % 3];
    if (stored.ram != running.ram) return differ("RAM pages", stored.ram, running.ram);
    if (stored.vram != running.vram) return differ("VRAM pages", stored.vram, running.vram);
    if (stored.ifreq != running.ifreq) return differ("frame rate", stored.ifreq, running.ifreq);
    for (int s = 0; s < 2; s++)
        if (stored.romType[s] != running.romType[s])
            return differ(s ? "cartridge B's mapper type" : "cartridge A's mapper type", stored.romType[s],
                          running.romType[s]);
    if (stored.sound != running.sound) return differ("-sound", stored.sound, running.sound);
    if (stored.scc != running.scc) return differ("-scc", stored.scc, running.scc);
    if (stored.fmpac != running.fmpac) return differ("-fmpac", stored.fmpac, running.fmpac);
    if (stored.painter != running.painter) return differ("-painter", stored.painter, running.painter);
    if (stored.soundquality != running.soundquality)
        return differ("-soundquality", stored.soundquality, running.soundquality);
    return {};
}
