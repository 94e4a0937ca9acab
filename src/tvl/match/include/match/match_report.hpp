// What `tvl match` tells: a line per image, a line per game that is not complete and the
// totals, or the same as JSON.
#pragma once

#include <string>
#include <vector>

#include "dat/dat.hpp"
#include "dat/matcher.hpp"

namespace tvl::match {

struct MatchedImage {
    std::string path;
    dat::ImageMatch match;
};

struct MatchReport {
    std::vector<MatchedImage> images;  // in the order matched; a duplicate names an earlier one
    std::vector<dat::GameMatch> games;
    dat::MatchTotals totals;
};

// Which lines are told: with neither, all of them.
struct MatchFilter {
    bool only_missing = false;  // the games not complete
    bool only_unknown = false;  // the images no DAT knows
};

// "PATH: GAME (ROM) by sector image", "PATH: unknown", "PATH: duplicate of OTHER",
// "GAME: partial, missing ROM, ROM", "GAME: missing", then the totals. Names as they are; the
// caller makes the lines safe for a terminal.
std::vector<std::string> MatchLines(const std::vector<dat::Dat>& dats, const MatchReport& report,
                                    const MatchFilter& filter);

// {"images": [...], "games": [...], "totals": {...}}, the arrays narrowed as the lines are.
std::string MatchJson(const std::vector<dat::Dat>& dats, const MatchReport& report,
                      const MatchFilter& filter);

}  // namespace tvl::match
