// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/text_gate.hpp"

namespace tessaly {

// Tests a document for trailing commas, then for a JSON fault, then for repeated keys, and returns
// at the first that applies, so a refusal carries the details of one kind. A document that passes
// all three gives nothing.
std::optional<TextRefusal> textRefusal(const Document& document, const std::string& name) {
    const JsonScan& json = document.json();
    TextRefusal refusal;
    if (!json.trailingCommas.empty()) {
        refusal.kind = TextRefusal::Kind::TrailingCommas;
        for (const TrailingComma& comma : json.trailingCommas) {
            refusal.lines.push_back(comma.line);
        }
        refusal.message = name + ":" + std::to_string(refusal.lines.front()) +
                          ": a trailing comma, which libcamera accepts and the tool's library refuses";
        return refusal;
    }
    if (json.fault) {
        const bool tooDeep = json.fault->tooDeep;
        refusal.kind = tooDeep ? TextRefusal::Kind::TooDeep : TextRefusal::Kind::NotJson;
        refusal.message = name + ":" + std::to_string(json.fault->line) + ": " + (tooDeep ? "" : "not JSON: ") +
                          json.fault->problem;
        return refusal;
    }
    refusal.repeatedKeys = repeatedKeyFindings(document);
    if (!refusal.repeatedKeys.empty()) {
        refusal.kind = TextRefusal::Kind::RepeatedKeys;
        refusal.message = name + " has repeated keys, which libcamera cannot use";
        return refusal;
    }
    return std::nullopt;
}

}  // namespace tessaly
