// The catalogue reader of `tvl batch` over any bytes: never a crash or a hang; rows come in line
// order, each inside the text; and a row the reader lets through always gives tavello a full
// set of keys, so nothing refused later could have been refused here.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "batch/catalog.hpp"
#include "batch/tavello_keys.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const tvl::batch::Catalog catalog = tvl::batch::ReadCatalog(bytes);
    std::size_t lines = 1;
    for (const char c : bytes) lines += c == '\n' || c == '\r' ? 1 : 0;
    int previous = 1;  // the header's line at the least
    for (const tvl::batch::CatalogRow& row : catalog.rows) {
        if (row.line <= previous || static_cast<std::size_t>(row.line) > lines) std::abort();
        previous = row.line;
        if (!row.error.empty()) continue;
        if (row.image.empty()) std::abort();
        // No names: the fit rule cannot refuse, so only the row's own values could.
        const tvl::Result<std::string> keys =
            tvl::batch::KeysFor({row.name, row.master, row.comments}, 0);
        if (!keys || keys->empty()) std::abort();
    }
    return 0;
}
