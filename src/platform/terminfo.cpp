/*
 * Reads facts about a terminal from its terminfo entry and from locale settings.
 * ReadTerminalTraits loads the entry, asks it for colours, cursor addressing and key sequences,
 * and frees it again before returning. LocaleIsUtf8 stands apart from this and works only on the
 * strings it is given.
 */
#include "platform/terminfo.hpp"

#include <term.h>

#include <cctype>
#include <cstdint>
#include <string_view>

namespace platform {

namespace {

struct KeyCap {
    const char* name;
    console::KeyRead key;
};

// Terminfo capability names, each with the key it reports. The codes of F1 to F9 are taken as
// consecutive, so kf5 is kF1 + 4; from F10 on the constants are named one by one.
const KeyCap kKeyCaps[] = {
    {"kf1", console::KeyRead::Extended(console::scan::kF1)},
    {"kf2", console::KeyRead::Extended(console::scan::kF1 + 1)},
    {"kf3", console::KeyRead::Extended(console::scan::kF1 + 2)},
    {"kf4", console::KeyRead::Extended(console::scan::kF1 + 3)},
    {"kf5", console::KeyRead::Extended(console::scan::kF1 + 4)},
    {"kf6", console::KeyRead::Extended(console::scan::kF1 + 5)},
    {"kf7", console::KeyRead::Extended(console::scan::kF1 + 6)},
    {"kf8", console::KeyRead::Extended(console::scan::kF1 + 7)},
    {"kf9", console::KeyRead::Extended(console::scan::kF1 + 8)},
    {"kf10", console::KeyRead::Extended(console::scan::kF10)},
    {"kf11", console::KeyRead::Extended(console::scan::kF11)},
    {"kf12", console::KeyRead::Extended(console::scan::kF12)},
    {"khome", console::KeyRead::Extended(console::scan::kHome)},
    {"kend", console::KeyRead::Extended(console::scan::kEnd)},
    {"kcuu1", console::KeyRead::Extended(console::scan::kUp)},
    {"kcud1", console::KeyRead::Extended(console::scan::kDown)},
    {"kcub1", console::KeyRead::Extended(console::scan::kLeft)},
    {"kcuf1", console::KeyRead::Extended(console::scan::kRight)},
    {"kpp", console::KeyRead::Extended(console::scan::kPgUp)},
    {"knp", console::KeyRead::Extended(console::scan::kPgDn)},
    {"kich1", console::KeyRead::Extended(console::scan::kIns)},
    {"kdch1", console::KeyRead::Extended(console::scan::kDel)},
    {"kcbt", console::KeyRead::Extended(console::scan::kShiftTab)},
};

bool NamesUtf8(std::string_view locale) {
    std::string lower;
    // std::tolower is undefined for a negative char, hence the cast. Both en_US.UTF-8 and
    // de_DE.utf8 pass the test below.
    for (char c : locale) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

// A string capability of the entry in force; null when it has none. tigetstr gives null for a
// missing capability and (char*)-1 for a name that is not a string capability.
const char* StringCapability(const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1) return nullptr;
    return value;
}

}  // namespace

TerminalTraits ReadTerminalTraits(const char* term, int fd) {
    TerminalTraits traits;
    if (term == nullptr || *term == '\0') return traits;
    int error = 0;
    // With an error pointer setupterm reports instead of printing and exiting.
    if (setupterm(term, fd, &error) != 0) return traits;
    traits.known = true;
    const int colors = tigetnum(const_cast<char*>("colors"));
    // tigetnum gives a negative number when the capability is missing, which counts as no colours.
    traits.colors = colors > 0 ? colors : 0;
    const char* cup = StringCapability("cup");
    traits.cursor_addressing = cup != nullptr;
    // An entry without cup is taken as ANSI; otherwise cup must begin with CSI in its seven-bit or
    // eight-bit form.
    traits.ansi_sequences = cup == nullptr || std::string_view(cup).starts_with("\x1b[") ||
                            std::string_view(cup).starts_with("\x9b");
    for (const KeyCap& cap : kKeyCaps) {
        const char* value = StringCapability(cap.name);
        if (value == nullptr || *value == '\0') continue;
        traits.keys.emplace_back(value, cap.key);
    }
    // The strings from tigetstr belong to the entry, so it is freed only once the keys are read.
    // cur_term is cleared first so that it does not point at freed memory.
    TERMINAL* entry = cur_term;
    set_curterm(nullptr);
    del_curterm(entry);
    return traits;
}

bool LocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang) {
    // The first value that is set and not empty decides alone: "C" in lc_all gives false even when
    // lang is "en_US.UTF-8".
    for (const char* value : {lc_all, lc_ctype, lang}) {
        if (value != nullptr && *value != '\0') return NamesUtf8(value);
    }
    return false;
}

}  // namespace platform
