// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/file_chooser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr const char* ThisFolderRow = "[This folder as a disk]";

std::string Joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ParentOf(const std::string& folder) {
    const size_t slash = folder.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

bool ByName(const ChooserEntry& a, const ChooserEntry& b) {
    return a.name < b.name;
}

}  // namespace

void OpenFolder(FileChooser& c, const std::string& folder) {
    c.folder = folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
    c.entries.clear();
    c.error.clear();
    c.selected = 0;
    if (c.offerEject) c.entries.push_back({ChooserEntry::Eject, "[Eject]"});
    if (c.folder != "/") c.entries.push_back({ChooserEntry::Parent, ".."});
    std::vector<ChooserEntry> folders, files;
    std::error_code error;
    for (fs::directory_iterator it(c.folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code ignored;
        if (it->is_directory(ignored)) folders.push_back({ChooserEntry::Folder, name});
        else if (MediaKindOf(name) == c.kind && c.kind != MediaKind::Unknown)
            files.push_back({ChooserEntry::File, name});
    }
    if (error) c.error = error.message();
    std::sort(folders.begin(), folders.end(), ByName);
    std::sort(files.begin(), files.end(), ByName);
    c.entries.insert(c.entries.end(), folders.begin(), folders.end());
    c.entries.insert(c.entries.end(), files.begin(), files.end());
    if (c.kind == MediaKind::Disk && !error) c.entries.push_back({ChooserEntry::ThisFolder, ThisFolderRow});
}

void MoveChoice(FileChooser& c, int delta) {
    if (c.entries.empty()) return;
    c.selected = std::clamp(c.selected + delta, 0, int(c.entries.size()) - 1);
}

void JumpToLetter(FileChooser& c, char letter) {
    const int count = int(c.entries.size());
    const char wanted = char(std::tolower(static_cast<unsigned char>(letter)));
    for (int step = 1; step <= count; step++) {
        const int i = (c.selected + step) % count;
        const std::string& name = c.entries[size_t(i)].name;
        if (!name.empty() && std::tolower(static_cast<unsigned char>(name[0])) == wanted) {
            c.selected = i;
            return;
        }
    }
}

ChooserResult ActivateChoice(FileChooser& c, std::string& path) {
    if (c.selected < 0 || c.selected >= int(c.entries.size())) return ChooserResult::None;
    const ChooserEntry entry = c.entries[size_t(c.selected)];
    switch (entry.kind) {
    case ChooserEntry::Eject: return ChooserResult::Eject;
    case ChooserEntry::Parent: {
        const std::string left = c.folder;
        OpenFolder(c, ParentOf(c.folder));
        // The folder just left stays chosen, so that going back is one key.
        const std::string name = left.substr(left.find_last_of('/') + 1);
        for (size_t i = 0; i < c.entries.size(); i++)
            if (c.entries[i].kind == ChooserEntry::Folder && c.entries[i].name == name) c.selected = int(i);
        return ChooserResult::None;
    }
    case ChooserEntry::Folder: OpenFolder(c, Joined(c.folder, entry.name)); return ChooserResult::None;
    case ChooserEntry::File: path = Joined(c.folder, entry.name); return ChooserResult::Chosen;
    case ChooserEntry::ThisFolder: path = c.folder; return ChooserResult::Chosen;
    }
    return ChooserResult::None;
}

std::string FolderOf(const std::string& name) {
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(name), error);
    if (error) return fs::current_path(error).string();
    return absolute.parent_path().string();
}
