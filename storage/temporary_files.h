// Files that exist only while the emulator runs: the expanded copies of
// compressed images and the new compressed file being written beside an
// image. They are created under names nobody can predict, and they are
// removed when the run ends, also when it is ended by a signal.
#pragma once
#include <string>

// The directory for expanded images: TMPDIR, TEMP or TMP, the first one set,
// else the system's temporary directory.
std::string TemporaryDirectory();

// Creates a new empty file (mode 0600) named pattern + six random characters
// and opens it for reading and writing; -1 when that fails. The file is
// removed by a stop signal until it is removed or kept below.
int CreateTemporaryFile(const std::string& pattern, std::string& path);
void RemoveTemporaryFile(const std::string& path);
// The file stays (renamed over an image, or kept for the user): a signal no
// longer removes it.
void KeepTemporaryFile(const std::string& path);

// SIGINT, SIGTERM and SIGHUP ask the run to end as the quit key does, so that
// changed images are written back; a second signal removes the temporary
// files and ends the process at once. Installed once per process.
void InstallStopSignals();
// From now on (the shutdown has begun) a further signal no longer ends the
// process: it would cut short the write-back of changed images.
void HoldStopSignals();
bool StopRequested();
