// The index page's style and script, inline in every page so that it needs no other file.
#pragma once

namespace tvl::index {

extern const char* const kPageStyle;
extern const char* const kPageScript;

}  // namespace tvl::index
