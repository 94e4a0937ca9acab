// The records of a DOS text file: 128 bytes each; a written file ends with the end-of-file
// byte, and the rest of its last record is zero filler.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace dos {

inline constexpr std::size_t kRecordSize = 128;
using Record = std::array<std::uint8_t, kRecordSize>;

inline constexpr std::uint8_t kEndOfFileByte = 0x1A;

// Packs the bytes of a file being written into records, handing each on as soon as it is full,
// so that a long file never has to be held whole.
class RecordPacker {
  public:
    // `full(record)` is called for every record that fills up.
    template <class Full>
    void Add(std::string_view bytes, Full&& full) {
        for (const char c : bytes) {
            record_[filled_++] = static_cast<std::uint8_t>(c);
            if (filled_ == kRecordSize) {
                full(static_cast<const Record&>(record_));
                // Filler is always zero bytes, never what the record before held.
                record_.fill(0);
                filled_ = 0;
            }
        }
    }

    // The end-of-file byte, then the last record with its filler.
    template <class Full>
    void Finish(Full&& full) {
        const char end = static_cast<char>(kEndOfFileByte);
        Add(std::string_view(&end, 1), full);
        if (filled_ > 0) full(static_cast<const Record&>(record_));
        Reset();
    }

    void Reset() {
        record_.fill(0);
        filled_ = 0;
    }

  private:
    Record record_{};
    std::size_t filled_ = 0;
};

// The records of a whole file of these bytes, end-of-file byte and filler included.
std::vector<Record> FileRecords(std::string_view bytes);

}  // namespace dos
