#include "tavello/comment_screen.hpp"

#include "console/frame.hpp"
#include "console/line_entry.hpp"
#include "dos/label_record.hpp"
#include "tavello/name_screen.hpp"
#include "tavello/program.hpp"

namespace tavello {

namespace {

constexpr int kCommentWidth = static_cast<int>(dos::kCommentWidth);
constexpr int kCommentFields = static_cast<int>(dos::kCommentLines);
constexpr int kCommentColumn = 11;
constexpr int kPauseCount = 500;

// The fields the user went through before the entry ended, and the lines entered in them.
struct EnteredComments {
    int count = 0;
    CommentLines lines;
};

EnteredComments EnterComments(Program& program, const DiskNameEntry& name) {
    console::Screen& screen = program.console.screen;
    console::FieldState& field = program.state.field;

    screen.Clear();
    screen.Locate(3, name.column);
    screen.Print(name.name + (name.master ? "M" : " "));
    screen.EndLine();
    screen.Locate(5, 1);
    console::ClearRestOfLine(screen);
    screen.Locate(5, 1);
    console::PromptBeep(program.console.speaker);
    screen.Print("COMMENTS: ");

    EnteredComments entered;
    for (int i = 0; i < kCommentFields; ++i) {
        field.refused = std::string(dos::kRefusedCharacters);
        field.width = kCommentWidth;
        field.column = kCommentColumn;
        field.row = 5 + i;
        screen.Locate(field.row, field.column);
        console::FieldEditor(program.console, field);
        if (field.text.empty()) {
            entered.count = i;
            return entered;
        }
        // A line ended by an extended key is dropped, and stays empty.
        if (!field.extended_key) entered.lines[static_cast<std::size_t>(i)] = field.text;
    }
    entered.count = kCommentFields;
    return entered;
}

void MessageLine(console::Screen& screen, int col, std::string_view text) {
    screen.Tab(col);
    screen.Print(text);
    screen.EndLine();
}

// The number of comment lines offered, at column 36 in the screen's number form, then `unit`.
void OfferedLines(console::Screen& screen, int count, std::string_view unit) {
    screen.Tab(36);
    screen.PrintNumber(count);
    screen.Print(unit);
    screen.EndLine();
}

// Shows the one-label message and asks; true when the user wants the comments limited.
bool AskForOneLabel(Program& program, int lines_left) {
    console::Screen& screen = program.console.screen;
    screen.EndLine();
    MessageLine(screen, 17, "The comments are too long to fit on ONE label.");
    MessageLine(screen, 25, "You must limit the comments to ");
    screen.EndLine();
    OfferedLines(screen, lines_left, "LINES");
    screen.EndLine();
    MessageLine(screen, 26, "to have it fit on ONE label.");
    for (;;) {
        screen.EndLine();
        screen.Tab(18);
        screen.Print("Do you want to limit it to ONE label (Y/N)");
        const std::string answer = console::LineEntry(program.console, "");
        if (answer == "Y" || answer == "y") return true;
        if (answer == "N" || answer == "n") return false;
    }
}

void ShowOverallLimit(Program& program, int lines_left) {
    console::Screen& screen = program.console.screen;
    MessageLine(screen, 18, "Comments are too long, they can only contain ");
    screen.EndLine();
    OfferedLines(screen, lines_left, " LINES");
    screen.Tab(28);
    screen.Print("Hit <ENTER> to continue");
    console::LineEntry(program.console, "");
}

// The short pause before the label record is written: an empty count to 500, which shows
// nothing and on any machine of today lasts well under a millisecond.
void ShortPause() {
    for (int count = 1; count <= kPauseCount; ++count) {
    }
}

}  // namespace

CommentLines CommentScreen(Program& program, const DiskNameEntry& name) {
    for (;;) {
        const EnteredComments entered = EnterComments(program, name);
        const dos::FitVerdict verdict = dos::CheckFit(program.state.file_count, entered.count);
        // Names that fit on one label by themselves: the user may keep the comments to it, or
        // go on with more labels.
        if (verdict.fit == dos::Fit::kMoreLabels && verdict.one_label_offered &&
            AskForOneLabel(program, verdict.lines_left))
            continue;
        if (verdict.fit == dos::Fit::kRefused) {
            ShowOverallLimit(program, verdict.lines_left);
            continue;
        }
        ShortPause();
        return entered.lines;
    }
}

}  // namespace tavello
