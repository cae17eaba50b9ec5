// SPDX-License-Identifier: GPL-3.0-or-later
// What the machine is built from and what it holds: the start options, the
// system ROMs and cartridges by their SHA-1, the disk images and the tape by
// path and SHA-1 with the drives' and the tape's positions. Media are never
// copied into a state: a machine whose media differ from the state's refuses
// it, so that nothing continues on other data.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/machine.h"
#include "machine/system_roms.h"
#include "state/machine_state.h"
#include "state/serializers.h"
#include "state/start_options.h"
#include "storage/storage.h"


constexpr long long LastDiskOffset = (ImageSlotCount - 1) * DiskBytes;
constexpr const char* DriveNames[DriveCount] = {"A", "B"};

struct Medium {
    std::string path;
    bool present = false;
    Sha1 digest{};
};

// Both passes read the digest: checking compares it.
static void Digest(StateArchive& a, Sha1& digest) {
    for (uint8_t& byte : digest) byte = a.Value(byte);
}

static void Serialize(StateArchive& a, Medium& medium) {
    a.Text(medium.path);
    medium.present = a.Length(medium.present, 1) != 0;
    Digest(a, medium.digest);
}

static Medium DiskOf(Machine& m, int drive) {
    Medium medium;
    if (!DiskReady(m, drive)) return medium;
    const DiskDrive& d = m.storage.drives[drive];
    MediaDigest& cache = m.state.disks[drive];
    if (!cache.valid || cache.generation != d.Generation) {
        cache.valid = Sha1OfFile(d.image.fd, cache.digest);
        cache.generation = d.Generation;
    }
    medium.path = d.ImageName;
    medium.present = cache.valid;
    medium.digest = cache.digest;
    return medium;
}

static Medium TapeOf(Machine& m) {
    Medium medium;
    std::FILE* f = m.storage.TapeStream;
    if (!f) return medium;
    if (m.storage.TapeWriting) std::fflush(f);
    medium.path = m.options.tape ? m.options.tape : "";
    medium.present = Sha1OfFile(fileno(f), medium.digest);
    return medium;
}

// Whether two names stand for the same file (one may be relative).
static bool SamePath(const std::string& a, const std::string& b) {
    if (a == b) return true;
    char first[PATH_MAX], second[PATH_MAX];
    return realpath(a.c_str(), first) && realpath(b.c_str(), second) && std::strcmp(first, second) == 0;
}

// Checking: the machine must hold what the state held.
static void Compare(StateArchive& a, const Medium& stored, const Medium& here, const std::string& what) {
    if (!a.Checking() || (stored.present == here.present && stored.digest == here.digest)) return;
    if (!stored.present) a.Fail(what + " holds an image here but held none in the state");
    else if (!here.present) a.Fail(what + " held '" + stored.path + "' in the state and is empty here");
    else if (SamePath(stored.path, here.path)) a.Fail("'" + stored.path + "' (" + what + ") changed since the state was saved");
    else a.Fail(what + " holds '" + here.path + "', not '" + stored.path + "' of the state");
}

bool DiskDigest(Machine& m, int drive, Sha1& digest, std::string& path) {
    const Medium medium = DiskOf(m, drive);
    digest = medium.digest;
    path = medium.path;
    return medium.present;
}

bool TapeDigest(Machine& m, Sha1& digest, std::string& path) {
    const Medium medium = TapeOf(m);
    digest = medium.digest;
    path = medium.path;
    return medium.present;
}

static void SerializeDrive(StateArchive& a, Machine& m, int drive) {
    Medium here = a.Saving() || a.Checking() ? DiskOf(m, drive) : Medium{};
    Medium stored = here;
    Serialize(a, stored);
    Compare(a, stored, here, std::string("drive ") + DriveNames[drive]);
    DiskDrive& d = m.storage.drives[drive];
    const long long offset = a.Value(d.DiskOffset);
    if (!a.Saving() && (offset < 0 || offset > LastDiskOffset || offset % DiskBytes != 0))
        a.Fail("a disk offset that is no disk of an image");
    else if (a.Loading()) d.DiskOffset = offset;
    int changeState = d.DiskChangeState;
    a.Ranged(changeState, -1, 1);
    if (a.Loading()) d.DiskChangeState = changeState;
    bool modified = d.ImageModified;
    a.Field(modified);
    if (a.Loading()) d.ImageModified = d.ImageModified || modified;
}

static void SerializeTape(StateArchive& a, Machine& m) {
    StorageState& s = m.storage;
    Medium here = a.Saving() || a.Checking() ? TapeOf(m) : Medium{};
    Medium stored = here;
    Serialize(a, stored);
    Compare(a, stored, here, "the tape");
    long position = s.TapeStream ? std::ftell(s.TapeStream) : 0;
    a.Ranged(position, 0, LONG_MAX);
    a.Field(s.TapeAtEnd);
    a.Field(s.TapeWriting);
    if (a.Loading() && s.TapeStream) std::fseek(s.TapeStream, position, SEEK_SET);
}


void SerializeMachineIdentity(StateArchive& a, Machine& m) {
    a.Begin("MACH", 1);
    const StartOptions here = StartOptionsOf(m);
    StartOptions stored = here;
    a.Local(stored);
    if (a.Checking()) {
        const std::string difference = MachineDifference(stored, here);
        if (!difference.empty()) a.Fail(difference);
    }
    if (a.Loading()) {
        m.options.cpuspeed = stored.cpuspeed;
    }
    RomBlocks& r = m.state.rom;
    Sha1 system = r.systemRoms;
    Digest(a, system);
    if (a.Checking() && system != r.systemRoms)
        a.Fail(std::string("the system ROMs differ from those the state was saved with") +
               (MainRomIsCbios(m) ? " (on C-BIOS, also when only one of the two machines starts a binary tape)"
                                  : ""));
    for (int s = 0; s < 2; s++) {
        Sha1 cartridge = r.cartridges[s];
        Digest(a, cartridge);
        if (a.Checking() && cartridge != r.cartridges[s])
            a.Fail(std::string("cartridge ") + DriveNames[s] + " is not the one the state was saved with");
    }
    a.End();
}

void SerializeMedia(StateArchive& a, Machine& m) {
    a.Begin("MDIA", 1);
    for (int drive = 0; drive < DriveCount; drive++) SerializeDrive(a, m, drive);
    SerializeTape(a, m);
    a.End();
}
