// Reading a DAT from its bytes, in any of its three forms, told by its content: Logiqx XML
// (`datafile`), a software list (`softwarelist`) or clrmamepro text (`clrmamepro ( ... )`).
// Each is read as a stream in bounded memory: only the games are kept, no single value, text
// or token may pass kMaxValueBytes, and an XML DAT's entities may neither be external nor
// expand past a small bound. A DAT refused says its file and line: "set.dat:12: why".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "dat/dat.hpp"

namespace tvl::dat {

// The longest name, description or other value a DAT may hold: far past any real one, while
// a crafted DAT of one endless attribute is refused after reading this much.
inline constexpr std::size_t kMaxValueBytes = 64 * 1024;

// `file` names the DAT in messages and becomes Dat::file. Failures are kBadContent for a DAT
// that is malformed or no DAT at all, else the stream's own.
Result<Dat> ReadDat(DatStream& stream, const std::string& file);
// The same, but a stream that does not begin as a DAT gives none, for the files of a folder
// or an archive of DATs, which may hold a README beside them.
Result<std::optional<Dat>> ReadDatIfAny(DatStream& stream, const std::string& file);

// The two readers ReadDat chooses between, given the stream from its start.
Result<Dat> ReadXmlDat(DatStream& stream, const std::string& file);
Result<Dat> ReadClrmameproDat(DatStream& stream, const std::string& file);

// Whether a file that begins with `head` reads as a DAT of one of the three forms: the first
// thing past blanks and a byte-order mark is `<` or a clrmamepro word and its `(`.
bool LooksLikeDat(std::string_view head);

}  // namespace tvl::dat
