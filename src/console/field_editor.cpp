#include "console/field_editor.hpp"

namespace console {

namespace {

constexpr char kBarCell = '\xFE';  // the filled square of the PC character set

void DrawBar(Screen& screen, const FieldState& field) {
    screen.Print(std::string(static_cast<std::size_t>(field.FieldWidth), kBarCell));
    screen.EndLine();
}

}  // namespace

void FieldEditor(Console& console, FieldState& field) {
    Screen& screen = console.screen;
    field.FieldText.clear();
    field.FieldExtKey = 0;
    if (field.FieldWidth == 0) field.FieldWidth = 1;
    screen.ShowCursor(false);

    for (;;) {  // each turn draws the full bar with the cursor at the first cell
        DrawBar(screen, field);
        screen.Locate(field.FieldRow, field.FieldColumn);

        for (;;) {  // one key at a time until the field ends or Escape starts it afresh
            const KeyRead key = console.keyboard.ReadKey();
            if (key.count == 0 || key.IsNoUse()) continue;
            const int length = static_cast<int>(field.FieldText.size());

            if (!key.IsExtended() && key.code == key::kEnter) {
                screen.Locate(field.FieldRow, field.FieldColumn + length);
                screen.Print(std::string(static_cast<std::size_t>(field.FieldWidth - length), ' '));
                screen.Locate(field.FieldRow, field.FieldColumn + field.FieldWidth);
                return;
            }
            if (key.IsExtended()) {
                field.FieldExtKey = 1;
                return;
            }
            if (key.code == key::kBackspace) {
                if (length == 0) continue;
                field.FieldText.pop_back();
                screen.Locate(field.FieldRow, field.FieldColumn);
                DrawBar(screen, field);
                screen.Locate(field.FieldRow, field.FieldColumn);
                screen.Print(field.FieldText);
                screen.EndLine();
                continue;
            }
            if (key.code == key::kEsc) {
                field.FieldText.clear();
                screen.Locate(field.FieldRow, field.FieldColumn);
                break;
            }
            if (field.FieldRefused.find(static_cast<char>(key.code)) != std::string::npos) {
                WarningTone(console.speaker);
                continue;
            }
            if (length == field.FieldWidth) continue;
            screen.Locate(field.FieldRow, field.FieldColumn + length);
            screen.Print(std::string(1, static_cast<char>(key.code)));
            field.FieldText += static_cast<char>(key.code);
            if (field.FieldWidth == 1) return;
        }
    }
}

}  // namespace console
