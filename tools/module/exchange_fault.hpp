// SPDX-License-Identifier: LGPL-2.1-or-later
// A fault of the exchange (src/exchange/fault.hpp) as the tool reports it: a
// Failure with the exchange's message and the tool's hints.
#ifndef TESSALY_EXCHANGE_FAULT_TOOL_HPP
#define TESSALY_EXCHANGE_FAULT_TOOL_HPP

#include "cli/report.hpp"
#include "src/exchange/fault.hpp"

namespace tessaly {

// Runs `run`, and throws each exchange::Fault that it throws as a Failure.
template <typename Step>
auto exchanged(Step&& run) -> decltype(run()) {
    try {
        return run();
    } catch (const exchange::Fault& e) {
        if (e.kind() == exchange::Fault::Kind::Busy) {
            throw Failure(e.what(),
                          {"one command at a time talks to a module; try again once that one has finished"});
        }
        throw Failure(e.what());
    }
}

}  // namespace tessaly

#endif  // TESSALY_EXCHANGE_FAULT_TOOL_HPP
