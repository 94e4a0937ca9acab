#include "entry/comment_screen.hpp"

#include "console/frame.hpp"
#include "console/line_entry.hpp"
#include "dos/label_record.hpp"
#include "entry/name_screen.hpp"
#include "run/program.hpp"

namespace tavello {

namespace {

constexpr int kCommentWidth = static_cast<int>(dos::kCommentWidth);
constexpr int kCommentFields = static_cast<int>(dos::kCommentLines);
constexpr int kCommentColumn = 11;
constexpr int kPauseCount = 500;

// Returns CommentCount: the fields the user went through before the entry ended.
int EnterComments(Program& program) {
    console::Screen& screen = program.console.screen;
    ProgramState& state = program.state;
    console::FieldState& field = state.field;

    screen.Clear();
    screen.Locate(3, state.NameColumn);
    screen.Print(state.DiskName);
    screen.EndLine();
    for (int i = 1; i <= kCommentFields; ++i)
        state.CommentLines[static_cast<std::size_t>(i)].clear();
    screen.Locate(5, 1);
    console::ClearRestOfLine(screen);
    screen.Locate(5, 1);
    console::PromptBeep(program.console.speaker);
    screen.Print("COMMENTS: ");

    for (int i = 1; i <= kCommentFields; ++i) {
        field.FieldRefused = std::string(dos::kRefusedCharacters);
        field.FieldWidth = kCommentWidth;
        field.FieldColumn = kCommentColumn;
        field.FieldRow = 4 + i;
        screen.Locate(field.FieldRow, field.FieldColumn);
        console::FieldEditor(program.console, field);
        if (field.FieldText.empty()) return i - 1;
        if (field.FieldExtKey == 0)
            state.CommentLines[static_cast<std::size_t>(i)] = field.FieldText;
    }
    return kCommentFields;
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

void CommentScreen(Program& program) {
    for (;;) {
        const int comment_count = EnterComments(program);
        const dos::FitVerdict verdict = dos::CheckFit(program.state.FileCount, comment_count);
        // Names that fit on one label by themselves: the user may keep the comments to it, or
        // go on with more labels.
        if (verdict.fit == dos::Fit::kMoreLabels && verdict.one_label_offered &&
            AskForOneLabel(program, verdict.lines_left))
            continue;
        if (verdict.fit == dos::Fit::kRefused) {
            ShowOverallLimit(program, verdict.lines_left);
            continue;
        }
        break;
    }
    ShortPause();
}

}  // namespace tavello
