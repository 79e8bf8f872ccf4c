// SPDX-License-Identifier: LGPL-2.1-or-later
// JSON strings in the tool's own JSON output (check --json, probe --json).
#ifndef TESSALY_JSON_QUOTE_HPP
#define TESSALY_JSON_QUOTE_HPP

#include <string>

namespace tessaly {

// `text` as a JSON string, quoted, with quotes, backslashes and control
// characters escaped.
std::string quoteJson(const std::string& text);

}  // namespace tessaly

#endif  // TESSALY_JSON_QUOTE_HPP
