// SPDX-License-Identifier: LGPL-2.1-or-later
// The HDR modes that a text converted to pisp lacks, added from the
// built-in template's "rpi.hdr": a vc4 block carries one mode, and a Pi 5
// application asks for others by name. The library's conversion stays as
// it is; this works on the text that it wrote.
#ifndef TESSALY_CHECK_HDR_MODES_HPP
#define TESSALY_CHECK_HDR_MODES_HPP

#include <string>
#include <vector>

namespace tessaly {

struct AddedHdrModes {
    std::string text;                // the text with the modes added, or as it was when none was
    std::vector<std::string> modes;  // the names of the modes added, in the template's order
    bool hasBlock = false;           // the text has an "rpi.hdr" block to add them to
};

// `text`, a version-2 text that the library's reader takes (as the pisp
// conversion writes it), with every mode of the template's "rpi.hdr" that
// an "rpi.hdr" block of it lacks appended to that block; its own modes stay
// first and unchanged. A text that gains nothing is given back as it is.
// Throws std::bad_alloc only.
AddedHdrModes withTemplateHdrModes(const std::string& text);

}  // namespace tessaly

#endif  // TESSALY_CHECK_HDR_MODES_HPP
