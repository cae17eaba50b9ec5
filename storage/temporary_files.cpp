#include "storage/temporary_files.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Paths the signal handler removes. Fixed storage, so that the handler reads
// it without allocating; an empty entry is free.
constexpr int RegistrySize = 32;
char Registry[RegistrySize][PATH_MAX];

volatile std::sig_atomic_t StopSignals = 0;
// Set once the shutdown has begun: later signals are only noted, so that the
// images being written back are finished.
volatile std::sig_atomic_t StopSignalsHeld = 0;
bool SignalsInstalled = false;

constexpr int StopSignalList[] = {SIGINT, SIGTERM, SIGHUP};

bool Register(const std::string& path) {
    if (path.size() >= PATH_MAX) return false;
    for (char* entry : Registry) {
        if (entry[0]) continue;
        std::memcpy(entry, path.c_str(), path.size() + 1);
        return true;
    }
    return false;
}

void Unregister(const std::string& path) {
    for (char* entry : Registry)
        if (path == entry) entry[0] = 0;
}

// Async-signal-safe: unlink and plain stores only.
void RemoveRegisteredFiles() {
    for (char* entry : Registry) {
        if (entry[0]) unlink(entry);
        entry[0] = 0;
    }
}

void OnStopSignal(int signal) {
    if (StopSignals == 0 || StopSignalsHeld) {
        StopSignals = 1;
        return;
    }
    RemoveRegisteredFiles();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

std::string TemporaryDirectory() {
    for (const char* variable : {"TMPDIR", "TEMP", "TMP"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return value;
    }
    return P_tmpdir;
}

int CreateTemporaryFile(const std::string& pattern, std::string& path) {
    std::vector<char> name(pattern.begin(), pattern.end());
    for (char c : {'X', 'X', 'X', 'X', 'X', 'X', '\0'}) name.push_back(c);
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    path = name.data();
    if (!Register(path)) {
        // Nothing could remove it after a signal: do without.
        close(fd);
        unlink(path.c_str());
        errno = EMFILE;
        return -1;
    }
    return fd;
}

void RemoveTemporaryFile(const std::string& path) {
    Unregister(path);
    unlink(path.c_str());
}

void KeepTemporaryFile(const std::string& path) {
    Unregister(path);
}

void InstallStopSignals() {
    if (SignalsInstalled) return;
    SignalsInstalled = true;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;   // no SA_RESTART: a read waiting for the menu returns
    for (int signal : StopSignalList) {
        // A signal the process was started to ignore (nohup) stays ignored.
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

void HoldStopSignals() {
    StopSignalsHeld = 1;
}

bool StopRequested() {
    return StopSignals != 0;
}
