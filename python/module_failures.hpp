// SPDX-License-Identifier: LGPL-2.1-or-later
// The outcomes of the exchange with a module (src/exchange/) as the Python
// module words them: the Failure of each, raised as its tessaly.Error
// subclass with its attributes.
#ifndef TESSALY_PYTHON_MODULE_FAILURES_HPP
#define TESSALY_PYTHON_MODULE_FAILURES_HPP

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "binding.hpp"
#include "src/exchange/download.hpp"
#include "src/exchange/fault.hpp"
#include "src/exchange/identity.hpp"
#include "src/exchange/upload.hpp"

namespace tessaly::python {

// How the module's tuning file is named in messages, as the tool names it.
inline constexpr const char* kStoredName = "the module's tuning file";
// The hint of a write that failed before the update began.
inline constexpr const char* kKeptHint = "nothing was stored: the module keeps its tuning file";

// A transfer that failed: "STEP on /dev/i2c-N failed: CAUSE", TransferError
// with its step and errno.
Failure transferFailed(int bus, const std::string& step, int error, std::vector<std::string> hints = {});

// The bus node that does not open: BusError with its errno.
Failure nodeFailure(int bus, int error);

// Throws the failure of an identity gate that did not find the module, with
// `hints` after its own.
void requirePresent(int bus, const exchange::ModuleCheck& check, const std::vector<std::string>& hints = {});

// Throws the failure of a download that gave no text (but one stopped by a
// signal); `prefix` goes before its message.
void requireText(int bus, const exchange::Download& download, const std::string& prefix = {},
                 const std::vector<std::string>& hints = {});

// The failure of an update that the module did not report stored.
Failure uploadFailure(int bus, const exchange::Upload& upload, const std::vector<std::string>& hints);

// A fault of the exchange: BusyError for a module in use, else tessaly.Error.
Failure faultFailure(const exchange::Fault& fault, std::vector<std::string> hints = {});

}  // namespace tessaly::python

#endif  // TESSALY_PYTHON_MODULE_FAILURES_HPP
