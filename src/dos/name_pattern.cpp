/*
 * Matches file names against a typed pattern, ignoring the case of ASCII letters. The pattern is
 * folded to capitals once, when a NamePattern is built, while a name is folded character by
 * character as it is compared, so matching allocates nothing. Patterns holding '*' or '?' go to
 * WildcardMatch, others to PartMatch. The JavaScript text at the end carries the same rules for a
 * page, so a change to the rules has to be made in both; its matcher folds only the pattern and
 * compares names as given.
 */
#include "dos/name_pattern.hpp"

namespace dos {

namespace {

// Bytes outside a-z pass unchanged, so the bytes of a multi-byte UTF-8 character are never
// altered, whatever the locale.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The end of the UTF-8 character that begins at `at`.
std::size_t CharacterEnd(std::string_view text, std::size_t at) {
    // The first step is unconditional, so the caller advances even from a stray continuation byte;
    // `at` must be inside the text.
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
            // The star takes nothing at first; `resume` is where its run ends so far.
            star = p++;
            resume = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            // '?' takes one character: a UTF-8 character's continuation bytes go with it.
            n = CharacterEnd(name, n);
            ++p;
        } else if (p < pattern.size() && pattern[p] == Upper(name[n])) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            // The last star takes one more character and the pattern restarts behind it. "*AB" on
            // "AAB": A matches, B fails at index 1, the star takes the first A, then AB matches.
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
    // An empty part matches at once, even in an empty name.
    for (std::size_t start = 0; start + part.size() <= name.size(); ++start) {
        std::size_t i = 0;
        while (i < part.size() && part[i] == Upper(name[start + i])) ++i;
        if (i == part.size()) return true;
    }
    return false;
}

}  // namespace

std::string FoldedName(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = Upper(c);
    return folded;
}

// Members are initialised in declaration order, so `folded_` must stay declared before
// `wildcard_`, which reads it.
NamePattern::NamePattern(std::string_view text, PlainPattern plain)
    : folded_(FoldedName(text)),
      wildcard_(folded_.find_first_of("*?") != std::string::npos),
      plain_(plain) {}

bool NamePattern::Matches(std::string_view name) const {
    // With equal lengths 0 is the only start PartMatch can try, which makes it a whole-name
    // comparison.
    if (!wildcard_)
        return plain_ == PlainPattern::kAnyPart
                   ? PartMatch(folded_, name)
                   : folded_.size() == name.size() && PartMatch(folded_, name);
    if (WildcardMatch(folded_, name)) return true;
    // A name without a dot also matches as if its extension were empty: "*.*" takes "README"
    // because "*" does.
    return folded_.ends_with(".*") && name.find('.') == std::string_view::npos &&
           WildcardMatch(std::string_view(folded_).substr(0, folded_.size() - 2), name);
}

// The page holds names as UTF-16 strings: '?' takes one code point, a surrogate pair whole.
const char* const kNamePatternScript = R"js(
function dosFold(text) {
  if (!/[a-z]/.test(text)) return text;
  return text.replace(/[a-z]+/g, function (run) { return run.toUpperCase(); });
}
function dosNamePattern(text, whole) {
  var folded = dosFold(text);
  function end(name, at) {
    var c = name.charCodeAt(at);
    return c >= 0xd800 && c < 0xdc00 && at + 1 < name.length &&
           (name.charCodeAt(at + 1) & 0xfc00) === 0xdc00 ? at + 2 : at + 1;
  }
  function wildcard(pattern, name) {
    var p = 0, n = 0, star = -1, resume = 0, size = pattern.length;
    while (n < name.length) {
      var c = p < size ? pattern.charCodeAt(p) : -1;
      if (c === 42) { star = p++; resume = n; }
      else if (c === 63) { n = end(name, n); p++; }
      else if (c === name.charCodeAt(n)) { p++; n++; }
      else if (star >= 0) { p = star + 1; n = end(name, resume); resume = n; }
      else return false;
    }
    while (p < size && pattern.charCodeAt(p) === 42) p++;
    return p === size;
  }
  if (!/[*?]/.test(folded)) {
    if (whole === true) return function (name) { return name === folded; };
    return function (name) { return name.indexOf(folded) >= 0; };
  }
  var bare = folded.slice(-2) === ".*" ? folded.slice(0, -2) : null;
  return function (name) {
    return wildcard(folded, name) ||
           (bare !== null && name.indexOf(".") < 0 && wildcard(bare, name));
  };
}
)js";

}  // namespace dos
