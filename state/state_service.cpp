#include "state/state_service.h"

#include <cstdio>

#include "machine/machine.h"
#include "platform/platform.h"
#include "state/machine_state.h"
#include "state/state_file.h"

void PrepareStates(Machine& m) {
    CollectRomBlocks(m, m.state.rom);
}

void RequestStateSave(Machine& m, const std::string& file) {
    m.state.saveFile = file;
    m.state.requested = true;
}

void RequestStateLoad(Machine& m, const std::string& file) {
    m.state.loadFile = file;
    m.state.requested = true;
}

void ServeStateRequests(Machine& m) {
    StateService& s = m.state;
    s.requested = false;
    if (!s.saveFile.empty()) SaveStateFile(m, s.saveFile);
    if (!s.loadFile.empty()) LoadStateFile(m, s.loadFile);
    s.saveFile.clear();
    s.loadFile.clear();
}

void StateMessage(Machine& m, const std::string& text) {
    m.state.message = text;
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    Platform* p = m.platform;
    if (p && p->ShowStatus) p->ShowStatus(p->context, text.c_str(), StatusKind::Note);
}

bool SaveStateFile(Machine& m, const std::string& file) {
    std::string error;
    const bool saved = WriteStateFile(file, SaveMachineState(m), error);
    StateMessage(m, saved ? "State saved to " + file : "Cannot save the state to " + file + ": " + error);
    return saved;
}

bool LoadStateFile(Machine& m, const std::string& file) {
    std::vector<uint8_t> payload;
    std::string error;
    const bool loaded = ReadStateFile(file, payload, error) && LoadMachineState(m, payload.data(), payload.size(), error);
    StateMessage(m, loaded ? "State loaded from " + file : "Cannot load the state " + file + ": " + error);
    return loaded;
}
