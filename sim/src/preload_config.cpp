// SPDX-License-Identifier: LGPL-2.1-or-later
// Preload mode: the configuration that the OVELIN_SIM_* variables give.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "preload_io.hpp"

namespace ovelin_sim::core {

namespace {

// Decimal or 0x hex; false for anything else.
bool parseNumber(const std::string& text, unsigned long long* value) {
    // strtoull would accept a sign and wrap "-1" round to a huge value, so a leading sign is
    // refused first.
    if (text.empty() || text[0] == '-' || text[0] == '+') {
        return false;
    }
    // The prefix needs at least one character after it. A bare "0x" is read as decimal, stops at
    // the x and fails. Base 10 is fixed for the rest, so "010" is ten and not octal eight.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    char* end = nullptr;
    // strtoull reports overflow only through errno and never clears it, so an old value would look
    // like a failure. configFromEnvironment restores the caller's errno.
    errno = 0;
    *value = std::strtoull(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    return errno == 0 && end != nullptr && *end == '\0' && end != text.c_str() + (hex ? 2 : 0);
}

// Splits at commas, dropping spaces anywhere and empty items: "1, 2,,3" gives "1", "2" and "3".
std::vector<std::string> items(const char* text) {
    std::vector<std::string> out;
    std::string item;
    for (const char* c = text;; ++c) {
        // The terminator is handled like a comma so that the last item is stored before the
        // return.
        if (*c == ',' || *c == '\0') {
            if (!item.empty()) {
                out.push_back(item);
            }
            item.clear();
            if (*c == '\0') {
                return out;
            }
        } else if (*c != ' ') {
            item += *c;
        }
    }
}

// Writes *out only on success, so a caller's default survives a bad value; the warning is given
// here and callers need not repeat it.
bool number32(const char* variable, const std::string& text, uint32_t* out) {
    unsigned long long value = 0;
    if (!parseNumber(text, &value) || value > 0xFFFFFFFFull) {
        warn(std::string("ignoring ") + variable + " value '" + text + "'");
        return false;
    }
    *out = static_cast<uint32_t>(value);
    return true;
}

void readBuses(const char* variable, BusKind kind, Config& config) {
    const char* text = std::getenv(variable);
    if (text == nullptr) {
        return;
    }
    for (const std::string& item : items(text)) {
        uint32_t bus = 0;
        if (!number32(variable, item, &bus)) {
            continue;
        }
        // The limit also keeps the cast to int below in range; 2147483647 is the highest bus
        // accepted.
        if (bus > 0x7FFFFFFF) {  // no node can be named after it
            warn(std::string("ignoring ") + variable + " value '" + item + "'");
            continue;
        }
        // A bus that is named again takes the later kind.
        config.buses[static_cast<int>(bus)] = kind;
    }
}

void readWord(const char* variable, uint32_t* out) {
    if (const char* text = std::getenv(variable)) {
        number32(variable, text, out);
    }
}

void readInfo(ModuleSettings& module) {
    const char* text = std::getenv("OVELIN_SIM_INFO");
    if (text == nullptr) {
        return;
    }
    // An item has the form index=value, so "3=0x10" sets info[3] to 16. Only the first equals sign
    // splits; "3=4=5" leaves the value "4=5", which number32 refuses.
    for (const std::string& item : items(text)) {
        const std::size_t equals = item.find('=');
        uint32_t index = 0;
        uint32_t value = 0;
        if (equals == std::string::npos) {
            warn("ignoring OVELIN_SIM_INFO item '" + item + "'");
        } else if (number32("OVELIN_SIM_INFO", item.substr(0, equals), &index) &&
                   number32("OVELIN_SIM_INFO", item.substr(equals + 1), &value)) {
            module.info[index] = value;
        }
    }
}

void readFaults(Faults& faults) {
    const char* text = std::getenv("OVELIN_SIM_FAIL");
    if (text == nullptr) {
        return;
    }
    for (const std::string& item : items(text)) {
        const std::size_t equals = item.find('=');
        // Without an equals sign this is the whole item, so a bare "write" still finds a target;
        // the test for npos below is what rejects it.
        const std::string kind = item.substr(0, equals);
        uint32_t count = 0;
        std::set<unsigned>* target = kind == "select" ? &faults.select
                                     : kind == "rdwr" ? &faults.rdwr
                                     : kind == "write" ? &faults.write
                                     : kind == "short" ? &faults.shortWrite
                                     : kind == "partial" ? &faults.partialRdwr
                                     : kind == "fsync" ? &faults.fsync
                                                       : nullptr;
        if (target == nullptr || equals == std::string::npos) {
            warn("ignoring OVELIN_SIM_FAIL item '" + item + "'");
        } else if (number32("OVELIN_SIM_FAIL", item.substr(equals + 1), &count) && count > 0) {
            target->insert(count);
        }
    }
}

}  // namespace

std::optional<Config> configFromEnvironment() {
    // Only presence counts. A bus variable set to an empty text still gives a configuration,
    // though it adds no bus.
    if (std::getenv("OVELIN_SIM_BUSES") == nullptr && std::getenv("OVELIN_SIM_EMPTY_BUSES") == nullptr &&
        std::getenv("OVELIN_SIM_FORBIDDEN_BUSES") == nullptr) {
        return std::nullopt;
    }
    // Parsing clears and sets errno, which the process being preloaded should not notice.
    const int saved = errno;
    Config config;
    // Preload mode waits in real time unless told otherwise, while Config itself defaults to
    // virtual time.
    config.realTime = true;
    // The order decides conflicts: a bus in several lists ends as Forbidden before Empty, and
    // Empty before Module.
    readBuses("OVELIN_SIM_BUSES", BusKind::Module, config);
    readBuses("OVELIN_SIM_EMPTY_BUSES", BusKind::Empty, config);
    readBuses("OVELIN_SIM_FORBIDDEN_BUSES", BusKind::Forbidden, config);
    if (const char* time = std::getenv("OVELIN_SIM_TIME")) {
        if (std::strcmp(time, "virtual") == 0) {
            config.realTime = false;
        } else if (std::strcmp(time, "real") != 0) {
            warn(std::string("ignoring OVELIN_SIM_TIME value '") + time + "'");
        }
    }
    if (const char* path = std::getenv("OVELIN_SIM_TRANSCRIPT")) {
        config.transcriptPath = path;
    }
    if (const char* path = std::getenv("OVELIN_SIM_STATE")) {
        config.statePath = path;
    }
    // A process keeps no events in memory; the transcript file has them.
    config.keepTranscript = false;

    ModuleSettings& module = config.module;
    // A missing or invalid variable leaves the module's own default in place.
    readWord("OVELIN_SIM_ID", &module.identity);
    readWord("OVELIN_SIM_VERSION", &module.version);
    readWord("OVELIN_SIM_DETAIL", &module.detail);
    uint32_t size = 0;
    // Goes through a local so that announcedSize is assigned only after a valid number was read.
    if (const char* text = std::getenv("OVELIN_SIM_SIZE"); text != nullptr && number32("OVELIN_SIM_SIZE", text, &size)) {
        module.announcedSize = size;
    }
    uint32_t capacity = 0;
    if (const char* text = std::getenv("OVELIN_SIM_CAPACITY");
        text != nullptr && number32("OVELIN_SIM_CAPACITY", text, &capacity)) {
        module.capacity = capacity;
    }
    if (const char* text = std::getenv("OVELIN_SIM_STATUS")) {
        for (const std::string& item : items(text)) {
            uint32_t status = 0;
            if (number32("OVELIN_SIM_STATUS", item, &status)) {
                // The order of the list is kept and repeats count. An invalid item is left out and
                // the later ones move up: "1,x,3" gives 1, 3.
                module.statusSequence.push_back(status);
            }
        }
    }
    if (const char* text = std::getenv("OVELIN_SIM_COMMIT")) {
        const std::string commit = text;
        if (commit == "store" || commit == "keep" || commit == "damage") {
            // Damage is what remains after the two comparisons, so a new word added to the test
            // above needs its own branch here.
            module.commit = commit == "store" ? Commit::Store : commit == "keep" ? Commit::Keep : Commit::Damage;
        } else {
            warn("ignoring OVELIN_SIM_COMMIT value '" + commit + "'");
        }
    }
    readInfo(module);
    readFaults(config.faults);
    errno = saved;
    return config;
}

}  // namespace ovelin_sim::core
