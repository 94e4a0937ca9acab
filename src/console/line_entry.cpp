#include "console/line_entry.hpp"

#include <algorithm>

#include "dos/label_record.hpp"

namespace console {

namespace {

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The cursor shows while a line is read, and only then: it is hidden again however the reading
// ends, by Enter, by the break, or by the keyboard or a signal ending the program.
class CursorShown {
  public:
    explicit CursorShown(Screen& screen) : screen_(screen) { screen_.ShowCursor(true); }
    ~CursorShown() { screen_.ShowCursor(false); }
    CursorShown(const CursorShown&) = delete;
    CursorShown& operator=(const CursorShown&) = delete;

  private:
    Screen& screen_;
};

// The line being typed, laid out on the screen from where the prompt left the cursor. It may
// run over several rows; when the screen scrolls under it, its first row moves up with it.
class LineEditor {
  public:
    explicit LineEditor(Console& console)
        : console_(console),
          screen_(console.screen),
          row_(screen_.CursorRow()),
          col_(screen_.CursorColumn()),
          scrolls_(screen_.ScrollCount()) {}

    // Returns the typed line once Enter is pressed.
    std::string Read() {
        const CursorShown shown(screen_);
        for (;;) {
            const KeyRead key = console_.keyboard.ReadKey();
            if (key.count == 0) continue;
            if (key.IsExtended()) {
                HandleExtended(key.scan);
                continue;
            }
            switch (key.code) {
                case key::kEnter: EndAfterText(); return text_;
                case key::kBreak:
                    EndAfterText();
                    screen_.Print("*Break*");
                    throw LineEntryBreak{};
                case key::kBackspace:
                    if (pos_ == 0) {
                        WarningTone(console_.speaker);
                    } else {
                        text_.erase(--pos_, 1);
                        Redraw(1);
                    }
                    break;
                case key::kEsc: {
                    const std::size_t old = text_.size();
                    text_.clear();
                    pos_ = 0;
                    Redraw(old);
                    break;
                }
                default:
                    // Control codes and keys that give no code at all (KeyRead::NoUse).
                    if (!dos::IsTypable(key.code)) {
                        WarningTone(console_.speaker);
                    } else {
                        Type(static_cast<char>(key.code));
                    }
                    break;
            }
        }
    }

  private:
    void HandleExtended(std::uint8_t scan) {
        switch (scan) {
            case scan::kLeft:
                if (pos_ > 0) --pos_;
                break;
            case scan::kRight:
                if (pos_ < text_.size()) ++pos_;
                break;
            case scan::kHome: pos_ = 0; break;
            case scan::kEnd: pos_ = text_.size(); break;
            case scan::kIns: insert_ = !insert_; return;
            case scan::kDel:
                if (pos_ < text_.size()) {
                    text_.erase(pos_, 1);
                    Redraw(1);
                    return;
                }
                WarningTone(console_.speaker);
                return;
            default: WarningTone(console_.speaker); return;
        }
        PlaceCursor(pos_);
    }

    // Overwrites the character at the cursor, or inserts before it in insert mode.
    void Type(char c) {
        const bool overwrite = !insert_ && pos_ < text_.size();
        if (!overwrite && text_.size() >= kLineEntryMaxLength) {
            WarningTone(console_.speaker);
            return;
        }
        if (overwrite) {
            text_[pos_] = c;
        } else {
            text_.insert(pos_, 1, c);
        }
        ++pos_;
        Redraw(0);
    }

    void FollowScrolling() {
        row_ -= static_cast<int>(screen_.ScrollCount() - scrolls_);
        scrolls_ = screen_.ScrollCount();
    }

    // Screen position of the character at `index` of the line.
    void PlaceCursor(std::size_t index) {
        FollowScrolling();
        const long offset = (col_ - 1) + static_cast<long>(index);
        screen_.Locate(row_ + static_cast<int>(offset / Screen::kColumns),
                       static_cast<int>(offset % Screen::kColumns) + 1);
    }

    // Writes the line again, with `erased` blanks after it where characters were removed.
    void Redraw(std::size_t erased) {
        PlaceCursor(0);
        for (char c : text_) WriteCell(static_cast<std::uint8_t>(c));
        for (std::size_t i = 0; i < erased; ++i) WriteCell(' ');
        PlaceCursor(pos_);
    }

    void WriteCell(std::uint8_t ch) {
        screen_.PutChar(ch);
        FollowScrolling();
    }

    // After the line: column 1 of the row below the line's last character.
    void EndAfterText() {
        PlaceCursor(text_.empty() ? 0 : text_.size() - 1);
        if (text_.empty() && col_ > 1) {
            screen_.Locate(screen_.CursorRow(), col_ - 1);
        }
        screen_.EndLine();
    }

    Console& console_;
    Screen& screen_;
    int row_;
    int col_;
    long scrolls_;
    std::string text_;
    std::size_t pos_ = 0;
    bool insert_ = false;
};

}  // namespace

std::optional<std::string> LineEntryAnswer(std::string_view line) {
    std::string_view rest = TrimBlanks(line);
    if (!rest.empty() && rest.front() == '"') {
        rest.remove_prefix(1);
        const auto close = rest.find('"');
        if (close == std::string_view::npos) return std::string(rest);  // quote left open
        const std::string answer(rest.substr(0, close));
        if (!TrimBlanks(rest.substr(close + 1)).empty()) return std::nullopt;
        return answer;
    }
    if (rest.find(',') != std::string_view::npos) return std::nullopt;
    return std::string(rest);
}

std::string LineEntry(Console& console, std::string_view prompt) {
    Screen& screen = console.screen;
    for (;;) {
        screen.Print(prompt);
        screen.Print("? ");
        LineEditor editor(console);
        const std::string line = editor.Read();
        if (auto answer = LineEntryAnswer(line)) return *answer;
        screen.Print("?Redo from start");
        screen.EndLine();
    }
}

}  // namespace console
