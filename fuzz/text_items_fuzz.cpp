// Text items until the end of the data, over any bytes: never a crash, never a hang, every
// item at most 255 characters, and every read either moves on or ends the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dos/items.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dos::DataCursor cursor =
        dos::DataCursor::FromBytes(std::string(reinterpret_cast<const char*>(data), size));
    // Each item consumes at least one byte, so there are never more items than bytes + 1.
    for (std::size_t items = 0; items <= size + 1; ++items) {
        const dos::TextItem item = dos::ReadTextItem(cursor);
        if (item.text.size() > dos::kMaxItemLength) std::abort();
        if (item.error != 0) {
            if (item.error != 62 || !dos::EndOfData(cursor)) std::abort();
            return 0;
        }
        if (dos::EndOfData(cursor)) return 0;
    }
    std::abort();  // the reader stopped moving forward
}
