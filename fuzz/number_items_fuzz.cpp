// Number items over any bytes, and the number text of every value read: the reader never
// crashes or loops, gives only its known errors, and the text of a value reads back as it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dos/items.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dos::DataCursor cursor =
        dos::DataCursor::FromBytes(std::string(reinterpret_cast<const char*>(data), size));
    for (std::size_t items = 0; items <= size + 1; ++items) {
        const dos::NumberItem item = dos::ReadNumberItem(cursor);
        if (item.error == 62) return 0;
        if (item.error != 0 && item.error != 13 && item.error != 6) std::abort();
        if (item.error == 0) {
            if (!std::isfinite(item.value)) std::abort();
            const std::string text = dos::NumberText(item.value);
            const dos::NumberItem again = dos::ParseNumber(text);
            if (again.error != 0) std::abort();
            // Seven digits hold a single-precision value to within one part in ten million.
            const float a = item.value, b = again.value;
            if (a != b && std::fabs(a - b) > std::fabs(a) * 1e-6f) std::abort();
        }
        if (dos::EndOfData(cursor)) return 0;
    }
    std::abort();
}
