// SPDX-License-Identifier: GPL-3.0-or-later
// The media of a replay someone else recorded. A replay names its media only
// by file name and SHA-1: they are found among the files the player named
// (never opened by a name the replay carries), cartridges are read from
// there, and disks and tapes are played from private copies, so that what
// the recorded program writes never reaches the player's files.
#pragma once
#include <string>
#include <vector>

#include "state/replay.h"

struct EmuOptions;
struct Machine;

// The offered file that is the medium, by its name; empty when none is.
std::string OfferedFile(const std::vector<std::string>& offered, const ReplayMedium& medium);

// The options of a replay's machine: the recording's, with the start's
// media from the offered files (paths keeps the strings the options point
// at, and must outlive the run); disks and tapes are private copies, added
// to copies. False with a message naming the medium the player did not give.
bool BuildAsRecorded(const ReplayLog& log, const std::vector<std::string>& offered, EmuOptions& options,
                     std::string (&paths)[MediaPlaceCount], std::vector<std::string>& copies, std::string& error);

// A media command of the built-in menu met in a replay: the recorded change
// of that place is made instead, with the player's file, and nothing by the
// name typed is touched. True when it was made.
bool ReplayMediaCommand(Machine& m, MediaPlace place);
// The changes recorded for this frame that no menu command made (the
// window's menu, a dropped file).
void ReplayPendingMediaChanges(Machine& m);
