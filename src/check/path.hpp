// SPDX-License-Identifier: LGPL-2.1-or-later
// Where a member is in a tuning file, as findings name it:
// `algorithms[7]."rpi.agc".channels[0].weights`. A path shares its parents
// with every path below them, so that many findings deep in one object hold
// its path once.
#ifndef TESSALY_CHECK_PATH_HPP
#define TESSALY_CHECK_PATH_HPP

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tessaly {

class Path {
public:
    Path() = default;  // the whole file

    // The member `key` of this object, or the element `index` of this list.
    Path member(std::string_view key) const;
    Path element(std::size_t index) const;

    bool empty() const { return last_ == nullptr; }
    // The readable text: a key that is a plain word is written bare, any
    // other in quotation marks, with control characters escaped. A long
    // path is elided in the middle, and a long key too: " ... " stands for
    // what is left out, so that the text stays a few hundred bytes at most.
    std::string text() const;

private:
    struct Step;
    explicit Path(std::shared_ptr<const Step> last) : last_(std::move(last)) {}
    std::shared_ptr<const Step> last_;
};

// The readable form of a key in a path: `weights`, or `"rpi.agc"`; a long
// key elided in the middle.
std::string pathKey(std::string_view key);

}  // namespace tessaly

#endif  // TESSALY_CHECK_PATH_HPP
