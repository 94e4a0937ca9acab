/*
 * Turns a finished match into lines for a reader or into JSON. Both forms walk the report's images
 * and then its games, ask the Shown overloads which entries the filter lets through, and end with
 * the totals, which no filter changes. The report holds places, not names: GameAt and RomAt look
 * these up by index in the DATs, so the caller must pass the same DATs, in the same order, that
 * the match was made with.
 */
#include "match/match_report.hpp"

#include <nlohmann/json.hpp>

#include "shared/messages.hpp"

namespace tvl::match {

namespace {

using dat::GameStatus;
using dat::ImageStatus;

// With only_missing alone no image is shown; once only_unknown is set, the unknown ones are,
// whether or not only_missing is set too.
bool Shown(ImageStatus status, const MatchFilter& filter) {
    if (!filter.only_missing && !filter.only_unknown) return true;
    return filter.only_unknown && status == ImageStatus::kUnknown;
}

// A complete game passes only without a filter, and an incomplete one is held back only by
// only_unknown alone. Both flags together therefore give the unknown images and the incomplete
// games, not an empty report.
bool Shown(GameStatus status, const MatchFilter& filter) {
    if (status == GameStatus::kComplete) return !filter.only_missing && !filter.only_unknown;
    return filter.only_missing || !filter.only_unknown;
}

// The indexes are not checked, and the reference points into `dats`, so it lasts only as long as
// that vector is left unchanged.
const dat::Game& GameAt(const std::vector<dat::Dat>& dats, const dat::RomPlace& place) {
    return dats[place.dat].games[place.game];
}

const dat::Rom& RomAt(const std::vector<dat::Dat>& dats, const dat::RomPlace& place) {
    return GameAt(dats, place).roms[place.rom];
}

// Unknown and duplicate images return early; what follows needs a rom to name.
std::string ImageLine(const std::vector<dat::Dat>& dats, const MatchReport& report,
                      const MatchedImage& image) {
    const dat::ImageMatch& match = image.match;
    if (match.status == ImageStatus::kUnknown) return image.path + ": unknown";
    // duplicate_of is an index into report.images as matched, before any filter.
    if (match.status == ImageStatus::kDuplicate)
        return image.path + ": duplicate of " + report.images[match.duplicate_of].path;
    // The list must hold at least one place here, since front() on an empty vector is undefined.
    const dat::RomPlace& first = match.roms.front();
    const dat::Rom& rom = RomAt(dats, first);
    std::string line = image.path + ": " + GameAt(dats, first).name + " (" + rom.name + ") by " +
                       std::string(dat::ByWords(match.by));
    if (rom.status == dat::RomStatus::kBadDump) line += ", a bad dump";
    // The same diskette listed again, in another game or another DAT, is named too, to a few.
    constexpr std::size_t kAlsoNamed = 3;
    // Starts at 1 because place 0 already opens the line.
    for (std::size_t i = 1; i < match.roms.size() && i <= kAlsoNamed; ++i)
        line += (i == 1 ? ", also " : ", ") + GameAt(dats, match.roms[i]).name + " (" +
                RomAt(dats, match.roms[i]).name + ")";
    // With six places, one opens the line and three follow, so 6 - 3 - 1 = 2 more are counted.
    // With four or fewer, all are named and nothing is added.
    if (match.roms.size() > kAlsoNamed + 1)
        line += " and " + std::to_string(match.roms.size() - kAlsoNamed - 1) + " more";
    return line;
}

// Every status but kMissing is worded as partial, so the caller must leave out complete games.
std::string GameLine(const std::vector<dat::Dat>& dats, const dat::GameMatch& game) {
    const dat::Game& listed = GameAt(dats, game.game);
    if (game.status == GameStatus::kMissing) return listed.name + ": missing";
    std::string line = listed.name + ": partial, missing ";
    // The entries of `missing` are indexes into this game's own roms.
    for (std::size_t i = 0; i < game.missing.size(); ++i)
        line += (i == 0 ? "" : ", ") + listed.roms[game.missing[i]].name;
    return line;
}

}  // namespace

std::vector<std::string> MatchLines(const std::vector<dat::Dat>& dats, const MatchReport& report,
                                    const MatchFilter& filter) {
    std::vector<std::string> lines;
    for (const MatchedImage& image : report.images)
        if (Shown(image.match.status, filter)) lines.push_back(ImageLine(dats, report, image));
    // Shown lets complete games pass when no filter is set, so they are left out here by a test of
    // their own; the JSON does list them.
    for (const dat::GameMatch& game : report.games)
        if (game.status != GameStatus::kComplete && Shown(game.status, filter))
            lines.push_back(GameLine(dats, game));
    const dat::MatchTotals& totals = report.totals;
    lines.push_back(Counted(totals.complete, "game") + " complete, " +
                    std::to_string(totals.partial) + " partial, " + std::to_string(totals.missing) +
                    " missing; " + Counted(totals.matched, "image") + " matched, " +
                    std::to_string(totals.unknown) + " unknown, " +
                    std::to_string(totals.duplicate) + " duplicate");
    return lines;
}

// An ordered_json keeps its keys as inserted, so the output has a steady key order.
std::string MatchJson(const std::vector<dat::Dat>& dats, const MatchReport& report,
                      const MatchFilter& filter) {
    using Json = nlohmann::ordered_json;
    Json images = Json::array();
    for (const MatchedImage& image : report.images) {
        const dat::ImageMatch& match = image.match;
        if (!Shown(match.status, filter)) continue;
        Json entry = {{"image", image.path}, {"status", dat::StatusWord(match.status)}};
        // The keys stay, as nulls, so that a reader finds the same ones in each entry. The test is
        // on the roms and not on the status: a duplicate that carries roms has them told too.
        if (match.roms.empty()) {
            entry["game"] = nullptr;
            entry["rom"] = nullptr;
            entry["by"] = nullptr;
            entry["dat"] = nullptr;
        } else {
            const dat::RomPlace& first = match.roms.front();
            entry["game"] = GameAt(dats, first).name;
            entry["rom"] = RomAt(dats, first).name;
            entry["by"] = dat::ByWords(match.by);
            entry["dat"] = dats[first.dat].file;
        }
        // Unlike the keys above, this one is present only for a duplicate.
        if (match.status == ImageStatus::kDuplicate)
            entry["duplicate_of"] = report.images[match.duplicate_of].path;
        images.push_back(std::move(entry));
    }
    Json games = Json::array();
    for (const dat::GameMatch& game : report.games) {
        // Without a filter a complete game is listed as well, with whatever its `missing` holds.
        if (!Shown(game.status, filter)) continue;
        const dat::Game& listed = GameAt(dats, game.game);
        Json missing = Json::array();
        for (const std::uint32_t rom : game.missing) missing.push_back(listed.roms[rom].name);
        games.push_back({{"name", listed.name},
                         {"status", dat::StatusWord(game.status)},
                         {"missing", std::move(missing)},
                         {"dat", dats[game.game.dat].file}});
    }
    const dat::MatchTotals& totals = report.totals;
    const Json whole = {{"images", std::move(images)},
                        {"games", std::move(games)},
                        {"totals",
                         {{"games_complete", totals.complete},
                          {"games_partial", totals.partial},
                          {"games_missing", totals.missing},
                          {"images_matched", totals.matched},
                          {"images_unknown", totals.unknown},
                          {"images_duplicate", totals.duplicate}}}};
    return whole.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace tvl::match
