/*
 * Runs one input field as a loop over single keys: squares are drawn first, and each accepted
 * character is printed over the next square and appended to the text. The length of that text
 * alone gives the cell to write next, so each branch that draws positions the cursor itself.
 */
#include "console/field_editor.hpp"

namespace console {

namespace {

constexpr char kBarCell = '\xFE';  // the filled square of the PC character set

void DrawBar(Screen& screen, const FieldState& field) {
    screen.Print(std::string(static_cast<std::size_t>(field.width), kBarCell));
    screen.EndLine();
}

}  // namespace

void FieldEditor(Console& console, FieldState& field) {
    Screen& screen = console.screen;
    // The results are reset here so that the caller can reuse one state for several fields.
    field.text.clear();
    field.extended_key = false;
    if (field.width == 0) field.width = 1;
    screen.ShowCursor(false);

    for (;;) {  // each turn draws the full bar with the cursor at the first cell
        DrawBar(screen, field);
        screen.Locate(field.row, field.column);

        for (;;) {  // one key at a time until the field ends or Escape starts it afresh
            const KeyRead key = console.keyboard.ReadKey();
            // Must come before the tests below: the code 0 would otherwise be stored as a
            // character.
            if (key.count == 0 || key.IsNoUse()) continue;
            const int length = static_cast<int>(field.text.size());

            if (!key.IsExtended() && key.code == key::kEnter) {
                screen.Locate(field.row, field.column + length);
                // Wipes the squares left over: width 8 with 3 typed prints 5 blanks from column +
                // 3.
                screen.Print(std::string(static_cast<std::size_t>(field.width - length), ' '));
                screen.Locate(field.row, field.column + field.width);
                return;
            }
            if (key.IsExtended()) {
                field.extended_key = true;
                // The characters typed so far stay in the text, and the squares stay on the
                // screen.
                return;
            }
            if (key.code == key::kBackspace) {
                if (length == 0) continue;
                field.text.pop_back();
                screen.Locate(field.row, field.column);
                // Redraws the whole bar and then the shorter text, which turns the removed
                // character's cell back into a square.
                DrawBar(screen, field);
                screen.Locate(field.row, field.column);
                screen.Print(field.text);
                screen.EndLine();
                continue;
            }
            if (key.code == key::kEsc) {
                field.text.clear();
                screen.Locate(field.row, field.column);
                break;
            }
            if (field.refused.find(static_cast<char>(key.code)) != std::string::npos) {
                WarningTone(console.speaker);
                continue;
            }
            // A full field drops further characters silently; Enter, Backspace and Escape are
            // handled above and still work.
            if (length == field.width) continue;
            screen.Locate(field.row, field.column + length);
            screen.Print(std::string(1, static_cast<char>(key.code)));
            field.text += static_cast<char>(key.code);
            if (field.width == 1) return;
        }
    }
}

}  // namespace console
