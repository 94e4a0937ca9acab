// The two work files a user may edit by hand, over any bytes: the same bytes read as the label
// record NAMEDISK.ZQW and as the name list TEMPLIB.ZQW. Never a crash or a hang; a record is
// either read whole or refused with a one-line problem, its fields within their widths, and
// the record written back reads the same; tavello's list holds at most 300 names of at most
// 255 characters, the items of the file in their order once sorted back, and sorted by their
// keys.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "dos/dos_disk.hpp"
#include "dos/items.hpp"
#include "dos/label_record.hpp"
#include "dos/sort.hpp"
#include "tavello/file_list.hpp"
#include "tavello/program.hpp"

namespace {

void Check(bool holds) {
    if (!holds) std::abort();
}

// Every record of the file as the bytes give them, and no other file.
class OneFileDisk : public dos::DosDisk {
  public:
    explicit OneFileDisk(std::string_view bytes) : bytes_(bytes) {}
    int OpenForReading(std::string_view /*name*/) override {
        open_ = true;
        at_ = 0;
        return 0;
    }
    int ReadRecord(dos::Record& record, bool& got) override {
        record.fill(0);
        const std::size_t n = std::min(dos::kRecordSize, bytes_.size() - at_);
        std::copy_n(bytes_.data() + at_, n, record.data());
        at_ += n;
        got = n > 0;
        return 0;
    }
    int OpenForWriting(std::string_view /*name*/) override { return dos::dos_error::kPathError; }
    int WriteRecord(const dos::Record& /*record*/) override { return dos::dos_error::kPathError; }
    int Close() override {
        open_ = false;
        return 0;
    }
    bool IsOpen() const override { return open_; }

  private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    bool open_ = false;
};

class NoKeys : public console::Keyboard {
  public:
    console::KeyRead ReadKey() override { throw console::KeyboardEnded{}; }
};

class Silent : public console::Speaker {
  public:
    void Sound(std::span<const console::Tone> /*tones*/) override {}
};

bool WritableText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return dos::FieldTakes(static_cast<std::uint8_t>(c)); });
}

// A figure the record writes back digit for digit: a whole number of at most seven digits.
bool PlainFigure(float value) { return value >= 0 && value < 1e7F && std::floor(value) == value; }

void CheckLabelRecord(std::string_view bytes) {
    const dos::LabelRecordParse parse = dos::ParseLabelRecord(bytes);
    if (!parse.record) {
        Check(!parse.problem.empty() && parse.problem.find('\n') == std::string::npos);
        return;
    }
    const dos::LabelRecord& record = *parse.record;
    Check(parse.problem.empty() && !parse.ends_early);
    Check(record.name.size() <= dos::kNameFieldWidth);
    Check(record.file_count >= 0);
    Check(record.sides_code == "1S" || record.sides_code == "2S");
    Check(std::isfinite(record.free_bytes) && std::isfinite(record.used_bytes));
    for (const std::string& comment : record.comments) Check(comment.size() <= dos::kCommentWidth);

    // What tavello could have written reads back as it was.
    bool writable = WritableText(record.name) && PlainFigure(record.free_bytes) &&
                    PlainFigure(record.used_bytes);
    for (const std::string& comment : record.comments) writable &= WritableText(comment);
    if (!writable) return;
    std::string written;
    for (const std::string& line : dos::LabelRecordLines(record)) written += line;
    written += '\x1a';
    const dos::LabelRecordParse again = dos::ParseLabelRecord(written);
    Check(again.record.has_value());
    Check(again.record->name == record.name && again.record->master == record.master &&
          again.record->file_count == record.file_count &&
          again.record->free_bytes == record.free_bytes &&
          again.record->used_bytes == record.used_bytes &&
          again.record->sides_code == record.sides_code &&
          again.record->comments == record.comments);
}

void CheckNameList(std::string_view bytes) {
    OneFileDisk disk(bytes);
    console::Screen screen;
    NoKeys keys;
    Silent speaker;
    console::Console console{screen, keys, speaker};
    tavello::Program program(console, disk);
    try {
        tavello::ReadFileList(program);
    } catch (const tavello::ProgramEnded&) {
        // The fatal report of a list that cannot be read: its names are not used.
        return;
    }
    const tavello::ProgramState& state = program.state;
    Check(state.file_count >= 0 &&
          static_cast<std::size_t>(state.file_count) <= dos::kMaxFileNames);
    Check(state.file_count_text == " " + std::to_string(state.file_count));
    const auto count = static_cast<std::size_t>(state.file_count);
    std::vector<std::string> names(state.file_names.begin(), state.file_names.begin() + count);
    for (const std::string& name : names) Check(name.size() <= dos::kMaxItemLength);
    for (std::size_t i = 1; i < count; ++i) Check(!dos::NameKeyLess(names[i], names[i - 1]));

    // The same names as the file's first items, read by the item reader alone.
    dos::DataCursor cursor = dos::DataCursor::FromBytes(std::string(bytes));
    std::vector<std::string> items;
    for (std::size_t i = 0; i < count; ++i) {
        dos::TextItem item = dos::ReadTextItem(cursor);
        Check(item.error == 0);
        items.push_back(std::move(item.text));
    }
    std::sort(names.begin(), names.end());
    std::sort(items.begin(), items.end());
    Check(names == items);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckLabelRecord(bytes);
    CheckNameList(bytes);
    return 0;
}
