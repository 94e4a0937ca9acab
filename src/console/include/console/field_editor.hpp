// The single-line input field of the entry screens: a bar of filled squares that typed
// characters replace, ended by Enter, by an extended key, or in a one-cell field by one key.
#pragma once

#include <string>

#include "console/console.hpp"

namespace console {

// The field's inputs, set by the caller before each call, and its results.
struct FieldState {
    int width = 0;   // cells of the field; 0 is taken as 1
    int column = 0;  // column of the first cell
    int row = 0;
    // Characters the field does not take: typed, they sound the warning tone and are dropped.
    std::string refused;
    std::string text;           // the characters accepted, at most width
    bool extended_key = false;  // an extended key ended the input
};

// The caller places the cursor at the field's first cell first: the bar is drawn at the cursor.
// A key that gives no code (KeyRead::NoUse) is ignored.
void FieldEditor(Console& console, FieldState& field);

}  // namespace console
