// SPDX-License-Identifier: LGPL-2.1-or-later
// Tuning blobs: a tuning text deflated into one zlib stream, and back.
#include "ovelin_tessaly.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Ovelin {

namespace {

constexpr uInt kDeflatePiece = 0x20000;  // 131,072 bytes
constexpr uInt kInflatePiece = 0x8000;   // 32,768 bytes
constexpr unsigned long long kMaxExpectedRatio = 64;

// Releases a zlib stream's state when the call ends, on every path: the
// appends to the caller's vector or string may throw std::bad_alloc.
template <int (*End)(z_streamp)>
class StreamEnd {
public:
    explicit StreamEnd(z_stream& stream) : stream_(stream) {}
    ~StreamEnd() { End(&stream_); }
    StreamEnd(const StreamEnd&) = delete;
    StreamEnd& operator=(const StreamEnd&) = delete;

private:
    z_stream& stream_;
};

// The working buffers live on the heap, not on the stack: 128 KiB is more
// than some threads' whole stack, and zlib allocates several times as much
// for its own state in the same call, so one more allocation costs nothing
// measurable. Left uninitialised: zlib only writes to them.
std::unique_ptr<Bytef[]> workingBuffer(uInt size) {
    return std::unique_ptr<Bytef[]>(new Bytef[size]);
}

// Tuning text inflates at a fairly even ratio (4 to 16 in real files): the
// ratio of the first piece, applied to the whole blob, sizes the text once and
// spares the copies of a text that grows in steps. A quarter (at least one
// piece) more covers the ratio's drift over a long text. The ratio is capped
// at 64, so that a blob whose first piece expands extremely reserves no more
// than 80 times its own length (and one piece).
std::size_t expectedTextSize(std::size_t firstPiece, unsigned int consumed, unsigned int length,
                             std::size_t maxSize) {
    const unsigned long long ratioCapped =
        std::min(firstPiece * static_cast<unsigned long long>(length) / std::max(consumed, 1U),
                 kMaxExpectedRatio * length);
    return static_cast<std::size_t>(
        std::min<unsigned long long>(ratioCapped + std::max<unsigned long long>(ratioCapped / 4, kInflatePiece),
                                     maxSize));
}

}  // namespace

int OvelinUtils::compression(std::string text, std::vector<unsigned char>& out) {
    const std::unique_ptr<Bytef[]> buffer = workingBuffer(kDeflatePiece);
    z_stream stream{};
    int status = deflateInit(&stream, Z_BEST_COMPRESSION);
    if (status != Z_OK) {
        return status;
    }
    const StreamEnd<deflateEnd> end(stream);

    // zlib counts input in uInt; a text longer than that is fed in parts.
    stream.next_in = reinterpret_cast<Bytef*>(text.data());
    std::size_t unfed = text.size();
    const auto feed = [&stream, &unfed] {
        const uInt part = static_cast<uInt>(
            std::min<std::size_t>(unfed, std::numeric_limits<uInt>::max()));
        stream.avail_in = part;
        unfed -= part;
    };
    const auto emptyBuffer = [&stream, &out, &buffer](uInt filled) {
        out.insert(out.end(), buffer.get(), buffer.get() + filled);
        stream.next_out = buffer.get();
        stream.avail_out = kDeflatePiece;
    };
    stream.next_out = buffer.get();
    stream.avail_out = kDeflatePiece;

    feed();
    while (stream.avail_in > 0) {
        status = deflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK) {
            return status;
        }
        if (stream.avail_out == 0) {
            emptyBuffer(kDeflatePiece);
        }
        if (stream.avail_in == 0) {
            feed();
        }
    }

    do {
        if (stream.avail_out == 0) {
            emptyBuffer(kDeflatePiece);
        }
        status = deflate(&stream, Z_FINISH);
    } while (status == Z_OK);
    if (status != Z_STREAM_END) {
        return status;
    }
    emptyBuffer(kDeflatePiece - stream.avail_out);
    return Z_OK;
}

std::string OvelinUtils::decompress(unsigned char* data, unsigned int length) {
    const std::unique_ptr<Bytef[]> buffer = workingBuffer(kInflatePiece);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        throw std::runtime_error("inflateInit failed while decompressing.");
    }
    const StreamEnd<inflateEnd> end(stream);
    stream.next_in = data;
    stream.avail_in = length;

    std::string text;
    int status;
    do {
        stream.next_out = buffer.get();
        stream.avail_out = kInflatePiece;
        status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = kInflatePiece - stream.avail_out;
        if (produced == 0) {
            continue;
        }
        if (text.empty() && status == Z_OK) {  // the first piece, and more to come
            text.reserve(expectedTextSize(produced, length - stream.avail_in, length, text.max_size()));
        }
        text.append(reinterpret_cast<const char*>(buffer.get()), produced);
    } while (status == Z_OK);

    if (status != Z_STREAM_END) {
        std::string message = "Exception during zlib decompression: (" + std::to_string(status) + ") ";
        if (stream.msg != nullptr) {
            message += stream.msg;
        }
        throw std::runtime_error(message);
    }
    return text;
}

}  // namespace Ovelin
