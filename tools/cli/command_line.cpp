// SPDX-License-Identifier: LGPL-2.1-or-later
#include "cli/command_line.hpp"

#include <cerrno>
#include <cstdlib>

#include "cli/report.hpp"

namespace tessaly {

// An option that takes no value is stored with an empty string, so once given it yields that and
// not the fallback; has() is the way to test for it.
std::string ParsedArgs::value(const std::string& name, const std::string& fallback) const {
    auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

namespace {

// Names must match in full; a shortened "--out" does not find "output". The pointer leads into
// `specs` and is valid only as long as that table is.
const OptionSpec* findLong(const std::vector<OptionSpec>& specs, const std::string& name) {
    for (const OptionSpec& spec : specs) {
        if (name == spec.name) {
            return &spec;
        }
    }
    return nullptr;
}

const OptionSpec* findLetter(const std::vector<OptionSpec>& specs, char letter) {
    for (const OptionSpec& spec : specs) {
        // Letter 0 marks an option without a short form, so it must never match.
        if (spec.letter != 0 && spec.letter == letter) {
            return &spec;
        }
    }
    return nullptr;
}

}  // namespace

// Goes through the words once, so options and positional arguments may be mixed. Values are stored
// under the long name whichever form was typed, and a repeated option overwrites the earlier
// value.
ParsedArgs parseArgs(const std::string& command, const std::vector<OptionSpec>& specs,
                     const std::vector<std::string>& args) {
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // A lone "-" and an empty word are shorter than two characters and so are positional.
        // After "--" this branch takes every word, including a second "--".
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            parsed.positional_.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionSpec* spec = nullptr;
        std::string shown;
        std::string inlineValue;
        bool hasInlineValue = false;
        if (word[1] == '-') {
            std::string name = word.substr(2);
            // Splits at the first "=", so "--set=a=b" gives the name "set" and the value "a=b".
            // With "--set=" the value is empty but counts as given, and the next word is left
            // alone.
            std::size_t equals = name.find('=');
            if (equals != std::string::npos) {
                inlineValue = name.substr(equals + 1);
                hasInlineValue = true;
                name.resize(equals);
            }
            spec = findLong(specs, name);
            shown = "--" + name;
        } else {
            spec = findLetter(specs, word[1]);
            shown = word.substr(0, 2);
            // The rest of the word is the value, as in "-oFILE". Letters cannot be bundled, and an
            // "=" after the letter would be part of the value.
            if (word.size() > 2) {
                inlineValue = word.substr(2);
                hasInlineValue = true;
            }
        }
        // Extra characters after a letter that takes no value make the whole word unknown. The
        // long form with "=" is let through here to get the more precise message below.
        if (spec == nullptr || (hasInlineValue && !spec->takesValue() && word[1] != '-')) {
            throw UsageError(command, "unknown option '" + word + "'");
        }
        if (!spec->takesValue()) {
            if (hasInlineValue) {
                throw UsageError(command, "option '" + shown + "' takes no value");
            }
            parsed.values_[spec->name] = std::string();
            continue;
        }
        if (!hasInlineValue) {
            if (i + 1 >= args.size()) {
                throw UsageError(command, "option '" + shown + "' needs a value");
            }
            // The next word is taken whatever it looks like, even "-" or "--", and moving `i`
            // keeps it from being parsed again.
            inlineValue = args[++i];
        }
        parsed.values_[spec->name] = inlineValue;
    }
    return parsed;
}

std::string optionLines(const std::vector<OptionSpec>& specs) {
    constexpr std::size_t kHelpColumn = 23;
    std::vector<OptionSpec> shown = specs;
    shown.push_back({"help", 'h', nullptr, "show this help"});
    std::string lines;
    for (const OptionSpec& spec : shown) {
        // Both beginnings are eight characters wide, so the long names line up with or without a
        // letter.
        std::string option = spec.letter != 0 ? std::string("  -") + spec.letter + ", --" : std::string("      --");
        option += spec.name;
        if (spec.takesValue()) {
            option += std::string(" ") + spec.value;
        }
        // The text must be shorter than the column, so that at least one space separates it from
        // the help. "  -o, --output FILE" has 19 characters and gets four spaces; one with 23 or
        // more has its help start on the next line.
        lines += option.size() < kHelpColumn ? option + std::string(kHelpColumn - option.size(), ' ')
                                             : option + "\n" + std::string(kHelpColumn, ' ');
        // Runs at least once, so an option with empty help still ends its line. On the last piece
        // `end` is npos, and substr then stops at the end of the text.
        for (std::size_t at = 0;;) {
            const std::size_t end = spec.help.find('\n', at);
            lines += spec.help.substr(at, end - at) + "\n";
            if (end == std::string::npos) {
                break;
            }
            at = end + 1;
            lines += std::string(kHelpColumn, ' ');
        }
    }
    return lines;
}

std::string fileOption(const std::string& command, const ParsedArgs& args, const std::string& name,
                       const std::string& fallback) {
    // Catches both "--name=" and an empty word after the option. An absent option gets the
    // fallback unchecked.
    if (args.has(name) && args.value(name).empty()) {
        throw UsageError(command, "option '--" + name + "' needs a file name");
    }
    return args.value(name, fallback);
}

unsigned long parseNumber(const std::string& command, const std::string& option,
                          const std::string& text, unsigned long max) {
    // A bare "0x" is too short to be hexadecimal and then fails the digit check on its "x". A
    // leading zero has no meaning: "010" is ten.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
    // Checked before strtoul, which would itself accept leading spaces and signs and turn "-1"
    // into a huge number.
    if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos) {
        throw UsageError(command, "invalid number '" + text + "' for " + option);
    }
    // strtoul sets errno on overflow but does not clear it on success, so an older ERANGE would
    // make a good number fail.
    errno = 0;
    const unsigned long value = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
    if (errno == ERANGE || value > max) {
        throw UsageError(command, "number '" + text + "' for " + option + " is too large (at most " +
                                      std::to_string(max) + ")");
    }
    return value;
}

}  // namespace tessaly
