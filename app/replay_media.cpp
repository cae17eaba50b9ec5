// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/replay_media.h"

#include "app/file_names.h"
#include "app/media_change.h"
#include "machine/machine.h"
#include "state/state_service.h"
#include "storage/image_files.h"
#include "storage/temporary_files.h"

namespace {

constexpr const char* PlaceNames[MediaPlaceCount] = {"cartridge A", "cartridge B", "drive A", "drive B",
                                                     "the tape"};

bool IsCartridge(MediaPlace place) {
    return place == MediaPlace::CartridgeA || place == MediaPlace::CartridgeB;
}

// The file the machine opens for a medium: the player's cartridge, or a
// private copy of the player's disk or tape.
bool PlayedFile(const std::vector<std::string>& offered, MediaPlace place, const ReplayMedium& medium,
                std::string& path, std::vector<std::string>& copies, std::string& error) {
    const std::string file = OfferedFile(offered, medium);
    if (file.empty()) {
        error = "it needs '" + medium.name + "' in " + PlaceNames[int(place)] + " (SHA-1 " + HexOf(medium.digest) +
                "): name that file on the command line or with --media";
        return false;
    }
    if (IsCartridge(place)) {
        path = file;
        return true;
    }
    if (!PrivateImageCopy(file.c_str(), path)) {
        error = "cannot make a copy of '" + file + "' to play on";
        return false;
    }
    copies.push_back(path);
    return true;
}

bool Insert(Machine& m, MediaPlace place, const std::string& path) {
    switch (place) {
    case MediaPlace::CartridgeA: return InsertCartridge(m, 0, path);
    case MediaPlace::CartridgeB: return InsertCartridge(m, 1, path);
    case MediaPlace::DiskA: return InsertDisk(m, 0, path);
    case MediaPlace::DiskB: return InsertDisk(m, 1, path);
    default: return InsertTape(m, path);
    }
}

// Makes a recorded change with the player's file and checks that the
// machine then holds what the recording's did.
void MakeChange(Machine& m, const MediaChange& change) {
    ReplaySession& s = *m.state.replay;
    std::string path, error;
    if (change.medium.present && !PlayedFile(s.offered, change.place, change.medium, path, s.copies, error))
        return FailReplay(m, error);
    // The insertion itself is the ordinary one, on a file the player gave.
    std::unique_ptr<ReplaySession> session = std::move(m.state.replay);
    Insert(m, change.place, path);
    m.state.replay = std::move(session);
    const ReplayMedium now = MediumIn(m, change.place);
    if (now.present != change.medium.present || now.digest != change.medium.digest)
        FailReplay(m, std::string(PlaceNames[int(change.place)]) + " does not hold what it held in the recording ('" +
                          change.medium.name + "', SHA-1 " + HexOf(change.medium.digest) + ")");
}

// The start's media: a path for each place (empty: nothing there).
bool ReplayStartMedia(const ReplayLog& log, const std::vector<std::string>& offered,
                      std::string (&paths)[MediaPlaceCount], std::vector<std::string>& copies, std::string& error) {
    for (int p = 0; p < MediaPlaceCount; p++) {
        paths[p].clear();
        const ReplayMedium& medium = log.startMedia[p];
        if (medium.present && !PlayedFile(offered, MediaPlace(p), medium, paths[p], copies, error)) return false;
    }
    return true;
}

}  // namespace

std::string OfferedFile(const std::vector<std::string>& offered, const ReplayMedium& medium) {
    for (const std::string& file : offered)
        if (BaseName(file) == medium.name) return file;
    return {};
}

bool BuildAsRecorded(const ReplayLog& log, const std::vector<std::string>& offered, EmuOptions& o,
                     std::string (&paths)[MediaPlaceCount], std::vector<std::string>& copies, std::string& error) {
    if (!ReplayStartMedia(log, offered, paths, copies, error)) return false;
    ApplyStartOptions(log.options, o);
    auto path = [&](MediaPlace place) {
        const std::string& file = paths[int(place)];
        return file.empty() ? nullptr : file.c_str();
    };
    o.cartA = o.cartAGiven = path(MediaPlace::CartridgeA);
    o.cartB = o.cartBGiven = path(MediaPlace::CartridgeB);
    o.diska = path(MediaPlace::DiskA);
    o.diskb = path(MediaPlace::DiskB);
    o.diskGiven[0] = o.diska != nullptr;
    o.diskGiven[1] = o.diskb != nullptr;
    o.tape = path(MediaPlace::Tape);
    return true;
}

bool ReplayMediaCommand(Machine& m, MediaPlace place) {
    const MediaChange* change = TakeMediaChange(m, place);
    if (!change) {
        StateMessage(m, std::string("The replay changed nothing in ") + PlaceNames[int(place)] + " here");
        return false;
    }
    MakeChange(m, *change);
    return true;
}

void ReplayPendingMediaChanges(Machine& m) {
    while (m.state.replay && !m.state.replay->failed)
        if (const MediaChange* change = TakeAnyMediaChange(m)) MakeChange(m, *change);
        else break;
}
