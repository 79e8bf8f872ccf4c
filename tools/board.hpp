// SPDX-License-Identifier: LGPL-2.1-or-later
// Which of libcamera's Raspberry Pi pipelines this board has, told by its
// device tree. TESSALY_DEVICE_TREE, when set, names the file that stands in
// for /proc/device-tree/compatible (the board's name is read from "model"
// beside it), so that tests can be any board.
#ifndef TESSALY_BOARD_HPP
#define TESSALY_BOARD_HPP

#include <optional>
#include <string>
#include <vector>

#include "targets.hpp"

namespace tessaly {

struct Board {
    std::string model;   // as the device tree names it, or the family's boards
    std::string target;  // its pipeline
};

// The board that the device tree describes, or nothing for a machine that
// is not a Raspberry Pi (no device tree, or none of the known SoCs).
std::optional<Board> detectBoard();

// The emulated board of a --simulate run: "pi5", "pi4", "pi3", "pi2",
// "pi1", or "none" for a machine that is not a Raspberry Pi. Throws
// UsageError naming `command` and the `setting` that gave the name (the
// option "--sim-board" or the variable "OVELIN_SIM_BOARD") for another name.
std::optional<Board> emulatedBoard(const std::string& command, const std::string& name, const std::string& setting);

// The names that emulatedBoard() knows, separated by "|".
std::string emulatedBoardNames();

}  // namespace tessaly

#endif  // TESSALY_BOARD_HPP
