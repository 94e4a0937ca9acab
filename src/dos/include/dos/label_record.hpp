// The label record NAMEDISK.ZQW and the rules its texts live by: the width of each field, the
// characters a field refuses, how many names and comment lines a diskette may have, and the
// fit rule that keeps names and comments within the label's lines. tavello writes the record
// by these rules and tvl reads it, lays it out and checks a catalogue by them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos/record.hpp"

namespace dos {

inline constexpr std::size_t kNameWidth = 17;       // the longest name the name field takes
inline constexpr std::size_t kNameFieldWidth = 18;  // the name and its blanks in the record
inline constexpr std::size_t kDiskNameWidth = 19;   // then the master flag: "M" or a blank
inline constexpr std::size_t kCommentWidth = 64;    // a comment line, and a label line
inline constexpr std::size_t kCommentLines = 8;
inline constexpr std::size_t kMaxFileNames = 300;  // the names a diskette's list may hold
inline constexpr std::size_t kRecordLines = 1 + kCommentLines;

// A double quote would end the record's text field early, and the end-of-file byte the file:
// neither can stand in a name or a comment.
inline constexpr char kRefusedCharacterBytes[] = {'"', static_cast<char>(kEndOfFileByte)};
inline constexpr std::string_view kRefusedCharacters{kRefusedCharacterBytes,
                                                     sizeof kRefusedCharacterBytes};

// Whether a name or comment field refuses this PC character.
constexpr bool FieldRefuses(std::uint8_t pc) {
    return kRefusedCharacters.find(static_cast<char>(pc)) != std::string_view::npos;
}

// Whether a PC character can be typed into a field at all: the codes below a blank and 0x7F
// arrive from the keyboard as keys (Enter, Backspace, Esc...), never as characters.
constexpr bool IsTypable(std::uint8_t pc) { return pc >= 0x20 && pc != 0x7F; }

// Whether a name or comment field takes this PC character: one that can be typed and that the
// field does not refuse.
constexpr bool FieldTakes(std::uint8_t pc) { return IsTypable(pc) && !FieldRefuses(pc); }

// Why a text (UTF-8) cannot be typed into a field of `max_length` characters, named `what` in
// the reason ("the name", "comment 2"): not UTF-8, a control character, a character the PC
// character set lacks, one the field refuses or one that cannot be typed, or too many
// characters. Empty when the field takes it.
std::string FieldProblem(std::string_view utf8, std::size_t max_length, std::string_view what);

// A control character as a message names it: "a line break", "a tab", "a control character
// (U+001B)".
std::string ControlCharacterName(char32_t code);

struct LabelRecord {
    std::string name;  // PC characters, at most 18; trailing blanks are the field's padding
    bool master = false;
    int file_count = 0;
    float free_bytes = 0;
    float used_bytes = 0;
    std::string sides_code;                           // "1S" or "2S"
    std::array<std::string, kCommentLines> comments;  // PC characters; empty when not entered

    // The 19 characters of the record's first field: the name, blanks, the master flag.
    std::string DiskName() const;
};

// How many comment lines a diskette has: those up to its last that is not empty (an empty line
// before that one still takes its line of the label).
std::size_t CommentLinesUsed(const std::array<std::string, kCommentLines>& comments);

// The nine lines of the record, each with its CR LF: the label line of five fields (diskette
// name, file count, free bytes, used bytes, sides code), then one text field per comment line.
std::array<std::string, kRecordLines> LabelRecordLines(const LabelRecord& record);

// The record from the bytes of NAMEDISK.ZQW up to its end-of-file byte, or the problem that
// says which field is missing or wrong ("the label record ends early, before the file count").
struct LabelRecordParse {
    std::optional<LabelRecord> record;
    std::string problem;      // set when there is no record: one line
    bool ends_early = false;  // the problem is that the bytes end before a field
};
LabelRecordParse ParseLabelRecord(std::string_view bytes);
class DataCursor;
// The same, from the data of the open file: reads no further than the record's nine lines.
LabelRecordParse ReadLabelRecord(DataCursor& data);

// The fit rule: names take a label line for every five, and with the comment lines they must
// keep to the label's lines.
inline constexpr int kNamesPerLine = 5;
inline constexpr int kLabelBodyLines = 12;   // the lines of one label below its heading
inline constexpr int kOverallLimit = 25;     // names and comments together
inline constexpr int kLimitedFileRows = 24;  // more name lines than this: no limit at all

// The label lines the names take.
int FileRows(int file_count);

enum class Fit {
    kOneLabel,    // names and comments fit on one label
    kMoreLabels,  // they take more than one label
    kRefused,     // more lines than names and comments may take together
};

struct FitVerdict {
    Fit fit = Fit::kOneLabel;
    int file_rows = 0;
    // kMoreLabels: whether the names alone fit on one label, so that tavello offers to limit
    // the comments to it.
    bool one_label_offered = false;
    // With the offer or the refusal: the lines it keeps to (12 or 25) and the comment lines
    // that keep to it; 0 otherwise.
    int limit = 0;
    int lines_left = 0;
};

FitVerdict CheckFit(int file_count, int comment_count);

}  // namespace dos
