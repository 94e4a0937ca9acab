// Which DOS names a pattern matches: '*' any run of characters and '?' one character, against
// a whole name; a pattern ending in ".*" also matches a name with no extension, as DOS lets
// "GOLF.*" find GOLF. Text without wildcards is the whole name, or any part of one where the
// caller searches. Case never matters: ASCII letters fold to capitals, as DOS keeps its names;
// a name's other characters (in UTF-8, as shown) are compared as they are.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// What a pattern without '*' or '?' matches.
enum class PlainPattern {
    kWholeName,  // the name itself, in any case: a path names a file
    kAnyPart,    // any part of a name: a search of a collection
};

class NamePattern {
  public:
    explicit NamePattern(std::string_view text, PlainPattern plain);

    // Whether `name` (UTF-8) matches. Linear in the name for any pattern.
    bool Matches(std::string_view name) const;
    bool wildcard() const { return wildcard_; }
    bool empty() const { return folded_.empty(); }

  private:
    std::string folded_;  // the pattern in capitals
    bool wildcard_ = false;
    PlainPattern plain_;
};

// `text` with the ASCII letters in capitals, as names are compared.
std::string FoldedName(std::string_view text);

// The same rule in the page's script: `dosFold(text)` folds as FoldedName does, and
// `dosNamePattern(text, whole)` gives a test of names already folded by dosFold (`whole` for
// PlainPattern::kWholeName). Kept beside the C++ matcher, on one table of cases, so that the
// two never part.
extern const char* const kNamePatternScript;

}  // namespace dos
