#include "batch/tavello_keys.hpp"

#include <utility>

#include "batch/catalog.hpp"
#include "console/console.hpp"
#include "dos/cp437.hpp"
#include "dos/label_record.hpp"
#include "platform/posix_dos_disk.hpp"

namespace tvl::batch {

namespace {

constexpr const char* kEnter = "\r";
// Any function key ends a field at once and drops what was typed in it (F1 here).
constexpr const char* kFunctionKey = "\x1bOP";

// The text as tavello's piped keys take it: ASCII as it is, other characters as the UTF-8 of
// their PC glyph. False when a character cannot be typed.
bool AppendTyped(std::string& keys, std::string_view utf8) {
    std::u32string code_points;
    if (!dos::DecodeUtf8(utf8, code_points)) return false;
    for (const char32_t c : code_points) {
        const auto pc = dos::UnicodeToCp437(c);
        if (!pc || !dos::IsTypable(*pc)) return false;
        if (*pc < 0x80) {
            keys += static_cast<char>(*pc);
        } else {
            dos::AppendUtf8(keys, dos::Cp437ToUnicode(*pc));
        }
    }
    return true;
}

}  // namespace

std::string OverallLimitProblem(int file_count, int comment_count) {
    const dos::FitVerdict verdict = dos::CheckFit(file_count, comment_count);
    // Other verdicts pass, including the one that needs more labels, which KeysFor answers with a
    // key.
    if (verdict.fit != dos::Fit::kRefused) return {};
    const int rows = verdict.file_rows;
    const int left = verdict.lines_left;
    return std::to_string(file_count) + " names take " + std::to_string(rows) +
           " label lines, and with " + std::to_string(comment_count) + " comment lines that is " +
           std::to_string(rows + comment_count) + " lines, more than the " +
           std::to_string(verdict.limit) + " names and comments may take together: at most " +
           std::to_string(left) + " comment line" + (left == 1 ? "" : "s") + " for this diskette";
}

Result<std::string> KeysFor(const LabelAnswers& answers, int file_count) {
    const auto refused = [](std::string problem) {
        return Failure{FailureKind::kRefused, std::move(problem)};
    };
    if (std::string problem = dos::FieldProblem(answers.name, dos::kNameWidth, "the name");
        !problem.empty())
        return refused(std::move(problem));
    // tavello is given the comment lines up to the last one that is not empty.
    const int count = static_cast<int>(dos::CommentLinesUsed(answers.comments));
    for (int i = 0; i < count; ++i) {
        std::string problem =
            dos::FieldProblem(answers.comments[static_cast<std::size_t>(i)], dos::kCommentWidth,
                              "comment " + std::to_string(i + 1));
        if (!problem.empty()) return refused(std::move(problem));
    }
    if (std::string problem = OverallLimitProblem(file_count, count); !problem.empty())
        return refused(std::move(problem));

    std::string keys;
    keys += 'x';  // the title screen takes any key
    if (answers.name.empty()) {
        keys += ' ';
    } else {
        AppendTyped(keys, answers.name);
    }
    keys += kEnter;
    keys += answers.master ? 'y' : 'n';  // the one-key field ends without Enter
    for (int i = 0; i < count; ++i) {
        const std::string& comment = answers.comments[static_cast<std::size_t>(i)];
        if (comment.empty()) {
            // Enter on an empty field would end the comments; a dropped character keeps the
            // line, empty.
            keys += 'x';
            keys += kFunctionKey;
        } else {
            AppendTyped(keys, comment);
            keys += kEnter;
        }
    }
    if (count < static_cast<int>(dos::kCommentLines)) keys += kEnter;
    const dos::FitVerdict verdict = dos::CheckFit(file_count, count);
    if (verdict.fit == dos::Fit::kMoreLabels && verdict.one_label_offered) {
        keys += 'n';
        keys += kEnter;
    }
    return keys;
}

namespace {

TavelloRun RunTavelloOn(dos::DosDisk& disk, std::string keys, console::Screen& screen) {
    console::StringByteSource source(std::move(keys));
    console::ByteKeyboard keyboard(source);
    console::SilentSpeaker speaker;
    console::Console console{screen, keyboard, speaker};
    return {tavello::RunTavello(console, disk, {true})};
}

}  // namespace

TavelloRun RunTavelloInFolder(const std::string& folder, std::string keys,
                              console::Screen& screen) {
    platform::PosixDosDisk disk(folder);
    return RunTavelloOn(disk, std::move(keys), screen);
}

// Works on the folder the caller already has open, and drops the screen when the run ends.
TavelloRun RunTavelloInFolder(platform::WorkFolder& folder, std::string keys) {
    platform::PosixDosDisk disk(folder);
    console::Screen screen;
    return RunTavelloOn(disk, std::move(keys), screen);
}

TavelloRun RunTavelloOnDisk(dos::DosDisk& disk, std::string keys) {
    console::Screen screen;
    return RunTavelloOn(disk, std::move(keys), screen);
}

TavelloRun RunTavelloInFolder(const std::string& folder, std::string keys) {
    console::Screen screen;
    return RunTavelloInFolder(folder, std::move(keys), screen);
}

}  // namespace tvl::batch
