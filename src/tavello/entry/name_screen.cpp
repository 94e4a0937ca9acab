/*
 * Asks for the diskette name and then the master question, both on row 9 under a fixed header, and
 * gives back one entry. Both answers pass through the one field state of the program, which
 * RunField sets up and the field editor fills. The name must therefore be taken out of it before
 * the second question runs.
 */
#include "tavello/name_screen.hpp"

#include "console/frame.hpp"
#include "dos/label_record.hpp"
#include "tavello/program.hpp"

namespace tavello {

namespace {

constexpr int kNameRow = 9;
constexpr int kNameWidth = static_cast<int>(dos::kNameWidth);
constexpr int kNameField = 27;
constexpr int kMasterPrompt = 48;
// The prompt is 27 characters from column 48 and ends at 74, so the answer stands clear of it.
constexpr int kMasterField = 77;

void Header(Program& program) {
    console::Screen& screen = program.console.screen;
    screen.Clear();
    screen.Locate(1, 20);
    screen.Print(kTitleLine);
    screen.EndLine();
    screen.Locate(3, 27);
    screen.Print("DOS 2.0 OPERATING SYSTEM");
    screen.EndLine();
    screen.Locate(5, 21);
    screen.Print("The disk being labeled is in drive " + program.state.drive);
    screen.EndLine();
    screen.Locate(7, 28);
    screen.Print("DISK NAME AND COMMENTS");
    screen.EndLine();
}

void RunField(Program& program, int width, int col, std::string_view refused) {
    console::FieldState& field = program.state.field;
    field.refused = std::string(refused);
    field.width = width;
    field.column = col;
    field.row = kNameRow;
    program.console.screen.Locate(kNameRow, col);
    console::FieldEditor(program.console, field);
}

}  // namespace

std::string UpperCaseName(std::string name) {
    // "a" (97) becomes "A" (65); where char is signed, bytes above 127 are negative and fail the
    // range test.
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return name;
}

DiskNameEntry NameScreen(Program& program) {
    console::Screen& screen = program.console.screen;
    console::FieldState& field = program.state.field;
    Header(program);

    for (;;) {
        screen.Locate(kNameRow, 1);
        console::ClearRestOfLine(screen);
        screen.Locate(kNameRow, 10);
        console::PromptBeep(program.console.speaker);
        screen.Print("DISKETTE NAME: ");
        RunField(program, kNameWidth, kNameField, dos::kRefusedCharacters);
        if (field.text == " ") field.text = "NO NAME";
        // An empty field asks again, even when an extended key ended it.
        if (!field.text.empty()) break;
    }
    // A name ended by an extended key is dropped: the diskette has no name.
    DiskNameEntry entry;
    if (!field.extended_key) entry.name = UpperCaseName(field.text);
    const int length = static_cast<int>(entry.name.size());
    // Centres the name on column 40: 6 characters start at 37, 18 at 31. The length is taken
    // before the blanks are added, which would shift it left.
    entry.column = 40 - (length + 1) / 2;
    // The subtraction is unsigned, so the name must not be longer than kNameFieldWidth.
    entry.name += std::string(dos::kNameFieldWidth - entry.name.size(), ' ');

    for (;;) {
        screen.Locate(kNameRow, kMasterPrompt);
        // Clearing from the prompt on leaves the name standing to its left.
        console::ClearRestOfLine(screen);
        screen.Locate(kNameRow, kMasterPrompt);
        console::PromptBeep(program.console.speaker);
        screen.Print("IS THIS A MASTER DISK (Y/N)");
        RunField(program, 1, kMasterField, "");
        if (field.text == "Y" || field.text == "y") {
            entry.master = true;
            return entry;
        }
        if (field.text == "N" || field.text == "n") return entry;
    }
}

}  // namespace tavello
