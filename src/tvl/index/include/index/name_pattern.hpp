// What a search of the collection matches: a pattern with the DOS wildcards '*' (any run of
// characters) and '?' (one character) matches a whole name; any other text matches any part
// of one. Case never matters. The page's script keeps the same rule for the search box.
#pragma once

#include <string>
#include <string_view>

namespace tvl::index {

class NamePattern {
  public:
    explicit NamePattern(std::string_view text);

    // Whether `name` (UTF-8) matches. A pattern ending in ".*" also matches a name with no
    // extension at all, as "GOLF.*" finds GOLF as DOS does.
    bool Matches(std::string_view name) const;
    bool wildcard() const { return wildcard_; }
    bool empty() const { return folded_.empty(); }

  private:
    std::string folded_;  // the pattern in capitals
    bool wildcard_ = false;
};

// `text` with the ASCII letters in capitals: DOS names are kept in capitals, and a name's other
// characters are compared as they are.
std::string Folded(std::string_view text);

}  // namespace tvl::index
