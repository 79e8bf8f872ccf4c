// SPDX-License-Identifier: LGPL-2.1-or-later
// How long the library's transfers take: the module protocol's blocks,
// frames and fixed pauses (src/module/protocol.hpp) as the tool counts them,
// for the progress lines of a read and an update, the durations that write
// shows before it asks, and the figures of the help texts.
#ifndef TESSALY_TRANSFER_TIMING_HPP
#define TESSALY_TRANSFER_TIMING_HPP

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "src/module/protocol.hpp"

namespace tessaly {

using Clock = std::chrono::steady_clock;

// The seconds from `start` until now.
double secondsSince(Clock::time_point start);

// A duration as messages show it: "1.1 s".
std::string secondsText(double seconds);

// A pause as the help texts give it, in whole milliseconds or whole seconds:
// "3 ms", "1 s".
std::string pauseText(double seconds);

// A download comes in blocks, an update goes in frames.
inline constexpr std::uint32_t kBlockBytes = Ovelin::protocol::kBlockSize;
inline constexpr std::size_t kFrameBytes = Ovelin::protocol::kFramePayload;

// The library's pauses, in seconds: after each block of a download; after
// the update flag, the checksum and each frame of an update but the last;
// before each of the polls for the module's verdict, and all of them.
inline constexpr double kBlockPause = Ovelin::protocol::kPauseAfterBlockUs / 1e6;
inline constexpr double kFlagPause = Ovelin::protocol::kPauseAfterFlagUs / 1e6;
inline constexpr double kChecksumPause = Ovelin::protocol::kPauseAfterChecksumUs / 1e6;
inline constexpr double kFramePause = Ovelin::protocol::kPauseAfterFrameUs / 1e6;
inline constexpr double kPollPause = Ovelin::protocol::kPauseBeforePollUs / 1e6;
inline constexpr double kVerdictWait = Ovelin::protocol::kStatusPolls * kPollPause;

// The blocks of a download of `bytes`.
std::uint64_t downloadBlocks(std::uint64_t bytes);

// The frames of an update of `bytes` that a pause follows: all but the last,
// shorter one.
std::size_t pacedFrames(std::size_t bytes);

// The time that the pauses of a download of `bytes` take.
double downloadSeconds(std::uint64_t bytes);

// The time that the pauses of an update of `bytes` take, up to the polls for
// the verdict.
double sendingSeconds(std::size_t bytes);

// The least time from the frame stage of an update, with `frames` paced
// frames still to send, to the module's first answer.
double secondsLeftToSend(std::size_t frames);

// The time from `waited` seconds into the verdict's polls to the next one.
double secondsToNextPoll(double waited);

// How many of `steps` steps, `pause` seconds apart, a call has taken after
// `elapsed` seconds, as a progress line estimates them: never all of them,
// so that the line does not show the end before the call has returned.
std::uint64_t estimatedSteps(double elapsed, double pause, std::uint64_t steps);

}  // namespace tessaly

#endif  // TESSALY_TRANSFER_TIMING_HPP
