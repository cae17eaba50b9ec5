// SPDX-License-Identifier: GPL-3.0-or-later
// The busy MSX1 game of the whole-machine benchmarks: RUN'23 from the MSXlib
// examples at its title screen, the players' figures moving.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline constexpr const char* GameRomPath =
    TAVO_TEST_DATA "/msx/msxlib-examples/games/minigames/run23/run23.rom";

// The 8 KB game doubled into the 16 KB of page 1, as a cartridge that decodes
// only the low 13 address lines shows it; empty when the game is absent.
inline std::string DoubledGameRom() {
    std::ifstream in(GameRomPath, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() != 0x2000) return "";
    const std::string doubled = (std::filesystem::temp_directory_path() / "tavo-bench-run23.rom").string();
    std::ofstream(doubled, std::ios::binary) << data << data;
    return doubled;
}
