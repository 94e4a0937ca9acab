// The mark tvl writes into every sheet it draws one file a sheet (SVG and PNG), which tells a
// sheet tvl drew from any other file of such a name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "label/label_render.hpp"

namespace tvl::label {

// A drawn SVG or PNG sheet with tvl's mark written into it: a comment after the XML
// declaration of an SVG, a "Software" text chunk right after the header chunk of a PNG. The
// rest of the bytes stay as they are; a document of any other format comes back unchanged.
std::string MarkSheet(LabelFormat format, std::string document);

// Whether `head`, the first kSheetHeadBytes bytes of a file (all of a shorter one), are those
// of a sheet tvl drew: the SVG or PNG signature with the mark where MarkSheet puts it.
inline constexpr std::size_t kSheetHeadBytes = 256;
bool DrawnByTvl(std::string_view head);

}  // namespace tvl::label
