// SPDX-License-Identifier: LGPL-2.1-or-later
// Which of libcamera's Raspberry Pi pipelines a board has, told by its
// device tree; and the emulated boards that stand in for them in tests.
// TESSALY_DEVICE_TREE, when set, names the file that stands in for
// /proc/device-tree/compatible (the board's name is read from "model"
// beside it).
#ifndef TESSALY_CHECK_BOARD_HPP
#define TESSALY_CHECK_BOARD_HPP

#include <optional>
#include <string>
#include <vector>

#include "src/check/targets.hpp"

namespace tessaly {

struct Board {
    std::string model;   // as the device tree names it, or the family's boards
    std::string target;  // its pipeline
};

// The board that the device tree describes, or nothing for a machine that
// is not a Raspberry Pi (no device tree, or none of the known SoCs). A
// device-tree file that exists but cannot be read (a folder, no permission)
// adds a line to `warnings` that names it and its cause, and the board is
// named after its SoC alone where "compatible" was read.
std::optional<Board> detectBoard(std::vector<std::string>& warnings);

// The emulated board of a name: "pi5", "pi4", "pi3", "pi2", "pi1", or
// "none" for a machine that is not a Raspberry Pi (the inner nothing);
// nothing at all for another name.
std::optional<std::optional<Board>> emulatedBoardNamed(const std::string& name);

// The names that emulatedBoardNamed() knows, separated by "|".
std::string emulatedBoardNames();

}  // namespace tessaly

#endif  // TESSALY_CHECK_BOARD_HPP
