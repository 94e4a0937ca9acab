#include "entry/name_screen.hpp"

#include "console/frame.hpp"
#include "dos/label_record.hpp"
#include "run/program.hpp"

namespace tavello {

namespace {

constexpr int kNameRow = 9;
constexpr int kNameWidth = static_cast<int>(dos::kNameWidth);
constexpr int kNameField = 27;
constexpr int kMasterPrompt = 48;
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
    screen.Print("The disk being labeled is in drive " + program.state.DriveSpec);
    screen.EndLine();
    screen.Locate(7, 28);
    screen.Print("DISK NAME AND COMMENTS");
    screen.EndLine();
}

void RunField(Program& program, int width, int col, std::string_view refused) {
    console::FieldState& field = program.state.field;
    field.FieldRefused = std::string(refused);
    field.FieldWidth = width;
    field.FieldColumn = col;
    field.FieldRow = kNameRow;
    program.console.screen.Locate(kNameRow, col);
    console::FieldEditor(program.console, field);
}

}  // namespace

std::string UpperCaseName(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return name;
}

void NameScreen(Program& program) {
    console::Screen& screen = program.console.screen;
    ProgramState& state = program.state;
    console::FieldState& field = state.field;
    Header(program);

    for (;;) {
        screen.Locate(kNameRow, 1);
        console::ClearRestOfLine(screen);
        screen.Locate(kNameRow, 10);
        console::PromptBeep(program.console.speaker);
        screen.Print("DISKETTE NAME: ");
        RunField(program, kNameWidth, kNameField, dos::kRefusedCharacters);
        if (field.FieldText == " ") field.FieldText = "NO NAME";
        if (!field.FieldText.empty()) break;
    }
    if (field.FieldExtKey == 0) state.DiskName = field.FieldText;
    state.DiskName = UpperCaseName(state.DiskName);
    const int length = static_cast<int>(state.DiskName.size());
    state.NameColumn = static_cast<std::int16_t>(40 - (length + 1) / 2);
    state.DiskName += std::string(dos::kNameFieldWidth - static_cast<std::size_t>(length), ' ');

    for (;;) {
        screen.Locate(kNameRow, kMasterPrompt);
        console::ClearRestOfLine(screen);
        screen.Locate(kNameRow, kMasterPrompt);
        console::PromptBeep(program.console.speaker);
        screen.Print("IS THIS A MASTER DISK (Y/N)");
        RunField(program, 1, kMasterField, "");
        if (field.FieldText == "Y" || field.FieldText == "y") {
            state.DiskName += 'M';
            return;
        }
        if (field.FieldText == "N" || field.FieldText == "n") {
            state.DiskName += ' ';
            return;
        }
    }
}

}  // namespace tavello
