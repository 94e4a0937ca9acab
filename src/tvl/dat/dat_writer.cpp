/*
 * Writes a Dat out as Logiqx XML and builds the DAT of what a collection still lacks. Fixdat
 * returns an ordinary Dat, so LogiqxText can write it like one that was read. LogiqxText gathers
 * the whole document in one string, and the text taken from the Dat goes through AppendEscaped,
 * which replaces the bytes it cannot accept as XML characters.
 */
#include "dat/dat_writer.hpp"

#include <cstdint>
#include <string_view>

namespace tvl::dat {

namespace {

// The length of the UTF-8 character at the start of `text` that XML can hold, 0 when there
// is none there.
std::size_t XmlCharacterLength(std::string_view text) {
    // Needs at least one byte in the text; the loop in AppendEscaped sees to that.
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
    std::size_t length = 0;
    std::uint32_t code = 0;
    if ((lead & 0xE0) == 0xC0)
        length = 2, code = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, code = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, code = lead & 0x07;
    else
        return 0;
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // The smallest code each length may carry, indexed by length, which refuses overlong forms: C0
    // AF decodes to 0x2F, below the 0x80 that two bytes start at. C3 A9 gives 0xE9 and passes.
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = code >= smallest[length] && code <= 0x10FFFF &&
                       !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF &&
                       !(code >= 0x7F && code <= 0x9F);
    return valid ? length : 0;
}

void AppendEscaped(std::string& out, std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = XmlCharacterLength(text);
        if (length == 0) {
            // One byte is replaced at a time, so a good character right after a bad byte is still
            // found. The surrogate ED A0 80 becomes three underscores.
            out.push_back('_');
            text.remove_prefix(1);
            continue;
        }
        switch (text[0]) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
}

void AppendElement(std::string& out, std::string_view indent, std::string_view name,
                   std::string_view text) {
    out.append(indent).append("<").append(name).append(">");
    AppendEscaped(out, text);
    out.append("</").append(name).append(">\n");
}

void AppendAttribute(std::string& out, std::string_view name, std::string_view value) {
    // An attribute with no value is left out, so a rom without an md5 has no md5 attribute;
    // AppendElement writes an empty element instead.
    if (value.empty()) return;
    out.append(" ").append(name).append("=\"");
    AppendEscaped(out, value);
    out.append("\"");
}

}  // namespace

std::string LogiqxText(const Dat& dat) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<datafile>\n\t<header>\n";
    AppendElement(out, "\t\t", "name", dat.name);
    AppendElement(out, "\t\t", "description", dat.description);
    if (!dat.version.empty()) AppendElement(out, "\t\t", "version", dat.version);
    out += "\t</header>\n";
    for (const Game& game : dat.games) {
        out += "\t<game";
        AppendAttribute(out, "name", game.name);
        out += ">\n";
        AppendElement(out, "\t\t", "description", game.description);
        for (const Rom& rom : game.roms) {
            out += "\t\t<rom";
            AppendAttribute(out, "name", rom.name);
            // The optional is tested, not the number, so a size of 0 is still written.
            if (rom.size) AppendAttribute(out, "size", std::to_string(*rom.size));
            AppendAttribute(out, "crc", rom.crc32);
            AppendAttribute(out, "md5", rom.md5);
            AppendAttribute(out, "sha1", rom.sha1);
            if (rom.status == RomStatus::kBadDump) AppendAttribute(out, "status", "baddump");
            if (rom.status == RomStatus::kNoDump) AppendAttribute(out, "status", "nodump");
            out += "/>\n";
        }
        out += "\t</game>\n";
    }
    out += "</datafile>\n";
    return out;
}

Dat Fixdat(const std::vector<Dat>& dats, const std::vector<GameMatch>& games) {
    Dat fixdat;
    for (const Dat& dat : dats) {
        // Two DATs named A and B end up as "A + B (fixdat)".
        fixdat.name += (fixdat.name.empty() ? "" : " + ") + dat.name;
        fixdat.description += (fixdat.description.empty() ? "" : " + ") + dat.description;
    }
    fixdat.name += " (fixdat)";
    fixdat.description += " (fixdat)";
    // A version belongs to a single DAT, so a fixdat joined from several carries none.
    if (dats.size() == 1) fixdat.version = dats.front().version;
    for (const GameMatch& match : games) {
        if (match.status == GameStatus::kComplete) continue;
        // The match holds indexes, so the DATs passed in must be the list that was matched, in the
        // same order. The missing list in turn indexes this game's roms: 0 and 2 copy the first
        // and the third.
        const Game& game = dats[match.game.dat].games[match.game.game];
        Game lacking{game.name, game.description, {}};
        for (const std::uint32_t rom : match.missing) lacking.roms.push_back(game.roms[rom]);
        fixdat.games.push_back(std::move(lacking));
    }
    return fixdat;
}

}  // namespace tvl::dat
