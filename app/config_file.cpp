// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a configuration file: the whole text, split into tokens at every
// byte from 01h to 20h, each token remembering its line for messages. There
// is no comment or quoting syntax: a token is an argument exactly as on the
// command line.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "app/command_line.h"

namespace {

bool Separator(unsigned char c) {
    return c >= 0x01 && c <= 0x20;
}

// Control bytes that plain text files hold: tab, line ends, form feed, and the
// end-of-file mark of DOS editors.
bool TextControl(unsigned char c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x1A;
}

// The offset of the first byte that no text file holds, or npos.
size_t FirstBinaryByte(const std::string& text) {
    for (size_t i = 0; i < text.size(); i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0 || c == 0x7F || (c < 0x20 && !TextControl(c))) return i;
    }
    return std::string::npos;
}

int LineOf(const std::string& text, size_t offset) {
    int line = 1;
    for (size_t i = 0; i < offset; i++)
        if (text[i] == '\n') line++;
    return line;
}

// Only regular files are read: a FIFO or a device named like a
// configuration file must not hang the start.
bool ReadRegularFile(const std::string& path, std::string& text) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

bool ReadConfigFile(CommandLine& cl, ConfigFile& file, bool cartridge) {
    if (!ReadRegularFile(file.path, file.text)) return true;
    const size_t binary = FirstBinaryByte(file.text);
    if (binary != std::string::npos) {
        std::printf("%s:%d: not a text file\n", file.shownName.c_str(), LineOf(file.text, binary));
        return false;
    }
    std::string& text = file.text;
    int line = 1;
    size_t i = 0;
    while (i < text.size()) {
        if (Separator(static_cast<unsigned char>(text[i]))) {
            if (text[i++] == '\n') line++;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && !Separator(static_cast<unsigned char>(text[i]))) i++;
        Token token{&text[start], file.shownName.c_str(), line, cartridge};
        if (i < text.size()) {
            if (text[i] == '\n') line++;
            text[i++] = 0;
        }
        cl.arguments.entries.push_back(token);
    }
    return true;
}
