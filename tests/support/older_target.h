// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A fresh folder holding one older file, out.txt, to be replaced; removed afterwards.
struct OlderTarget {
    OlderTarget() {
        std::string pattern = (std::filesystem::temp_directory_path() / "safe-file-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        target = dir / "out.txt";
        std::ofstream(target) << "older";
    }
    ~OlderTarget() { std::filesystem::remove_all(dir); }
    OlderTarget(const OlderTarget&) = delete;
    OlderTarget& operator=(const OlderTarget&) = delete;

    // Every entry of the folder, so that a temporary left behind shows.
    std::size_t Entries() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
    }

    std::filesystem::path dir, target;
};
