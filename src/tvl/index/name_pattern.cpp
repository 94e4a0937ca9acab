#include "index/name_pattern.hpp"

namespace tvl::index {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The end of the UTF-8 character that begins at `at`.
std::size_t CharacterEnd(std::string_view text, std::size_t at) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    return at;
}

// '*' and '?' against a whole name, with the last '*' remembered so that a mismatch goes back
// to it once: linear in the name for any pattern, never exponential.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == Upper(name[n]))) {
            // '?' takes one character: a UTF-8 character's continuation bytes go with it.
            if (pattern[p] == '?') n = CharacterEnd(name, n) - 1;
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = CharacterEnd(name, resume);
            resume = n;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool PartMatch(std::string_view part, std::string_view name) {
    if (part.size() > name.size()) return false;
    for (std::size_t start = 0; start + part.size() <= name.size(); ++start) {
        std::size_t i = 0;
        while (i < part.size() && part[i] == Upper(name[start + i])) ++i;
        if (i == part.size()) return true;
    }
    return false;
}

}  // namespace

std::string Folded(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = Upper(c);
    return folded;
}

NamePattern::NamePattern(std::string_view text)
    : folded_(Folded(text)), wildcard_(folded_.find_first_of("*?") != std::string::npos) {}

bool NamePattern::Matches(std::string_view name) const {
    if (!wildcard_) return PartMatch(folded_, name);
    if (WildcardMatch(folded_, name)) return true;
    return folded_.ends_with(".*") && name.find('.') == std::string_view::npos &&
           WildcardMatch(std::string_view(folded_).substr(0, folded_.size() - 2), name);
}

}  // namespace tvl::index
