// The syntax of the work files: the data of a file read byte by byte up to its end-of-file
// byte, the text and number items taken from it, and the text of written lines.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "dos/dos_error.hpp"
#include "dos/record.hpp"

namespace dos {

inline constexpr std::size_t kMaxItemLength = 255;

// The data of a file open for reading: its bytes up to the first 0x1A or its physical end,
// fetched a record at a time. A failed record read ends the data and keeps its error.
class DataCursor {
  public:
    // Gives the next record (zero-completed) and whether there was one; returns a DOS error.
    using RecordSource = std::function<int(Record&, bool&)>;

    explicit DataCursor(RecordSource source) : source_(std::move(source)) {}
    // The data of a whole file held in memory, read as the disk would give it.
    static DataCursor FromBytes(std::string bytes);

    // The next byte, or -1 at the end of the data.
    int Peek();
    void Skip() { ++pos_; }
    int error() const { return error_; }

  private:
    RecordSource source_;
    Record record_{};
    std::size_t pos_ = kRecordSize;
    bool ended_ = false;
    int error_ = 0;
};

struct TextItem {
    int error = 0;  // 0, or 62 when no item was left, or the error of a failed record read
    std::string text;
};

struct NumberItem {
    int error = 0;  // 0, 62, 13 for a text that is not a number, 6 for one out of range
    float value = 0;
};

TextItem ReadTextItem(DataCursor& data);
NumberItem ReadNumberItem(DataCursor& data);
// True when no byte of data remains (zero bytes still count as data).
inline bool EndOfData(DataCursor& data) { return data.Peek() < 0; }

// A number as the work files write it: no blank, "-" when negative, 7 significant digits,
// plain digits up to ten million, exponent notation beyond the fixed range.
std::string NumberText(float value);

// The value of a number item's text: error 13 when it is not a number, 6 beyond single precision.
NumberItem ParseNumber(std::string_view text);

// One field of a field line: a text between double quotes, or a number.
using LineField = std::variant<std::string, float>;

// The fields in order, separated by commas, then CR LF.
std::string FieldLine(std::span<const LineField> fields);
// The text's bytes as they are, then CR LF.
std::string PlainLine(std::string_view text);

}  // namespace dos
