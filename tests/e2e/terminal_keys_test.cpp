// Keys as a real terminal emulator (tmux) sends them to the name field: Ctrl+J is a control
// character shown as its glyph, a lone Esc clears the field after the Esc wait, and Alt+D
// (ESC and d at once) is the PC's Alt+D, a two-code key that ends the field and drops its text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/tmux_session.hpp"

namespace tavello::testing {
namespace {

namespace fs = std::filesystem;

std::string Squares(int n) {
    std::string bar;
    for (int i = 0; i < n; ++i) bar += "■";
    return bar;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(TerminalKeys, CtrlJAndAltDInTheNameField) {
    if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    char dir[] = "/tmp/tavello-keys-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const fs::path folder = dir;
    for (const char* name : {"DISKLTR.ZQW", "TEMPLIB.ZQW", "TEMPSTAT.ZQW"})
        fs::copy_file(fs::path(TAVELLO_SOURCE_DIR) / "examples/sample" / name, folder / name);
    {
        TmuxSession tmux(80, 25,
                         "cd '" + folder.string() +
                             "' && env TERM=xterm-256color LC_ALL= LC_CTYPE= LANG=C.UTF-8 '" +
                             TAVELLO_BINARY + "'; echo $? > status; exec sleep 60");
        ASSERT_TRUE(tmux.started()) << tmux.error();
        auto line = [&tmux](int row) {
            const auto lines = tmux.Lines();
            return row - 1 < static_cast<int>(lines.size())
                       ? lines[static_cast<std::size_t>(row - 1)]
                       : std::string();
        };
        auto wait_line = [&](int row, const std::string& text) {
            return tmux.WaitFor(
                [&](const std::string&) { return line(row).find(text) != std::string::npos; });
        };
        ASSERT_TRUE(tmux.WaitForText("Hit any key to continue")) << tmux.Capture();
        tmux.SendText("x");
        ASSERT_TRUE(wait_line(9, "DISKETTE NAME:")) << tmux.Capture();

        // Ctrl+J is typed into the field as the character 10, shown as its glyph.
        tmux.SendText("a");
        tmux.SendKeys({"C-j"});
        tmux.SendText("b");
        ASSERT_TRUE(wait_line(9, "DISKETTE NAME:   a◙b" + Squares(14))) << tmux.Capture();
        // Esc alone clears the field once the Esc wait is over.
        tmux.SendKeys({"Escape"});
        ASSERT_TRUE(wait_line(9, "DISKETTE NAME:   " + Squares(17))) << tmux.Capture();
        // Alt+D ends the field like a function key: the master question follows, the name is
        // dropped and the squares after the text stay.
        tmux.SendText("abc");
        ASSERT_TRUE(wait_line(9, "abc" + Squares(14))) << tmux.Capture();
        tmux.SendKeys({"M-d"});
        ASSERT_TRUE(wait_line(9, "IS THIS A MASTER DISK (Y/N)")) << tmux.Capture();
        EXPECT_NE(line(9).find("DISKETTE NAME:   abc" + Squares(14)), std::string::npos) << line(9);
        tmux.SendText("n");
        ASSERT_TRUE(wait_line(5, "COMMENTS:")) << tmux.Capture();
        tmux.SendKeys({"Enter"});
        ASSERT_TRUE(tmux.WaitFor([&](const std::string&) { return fs::exists(folder / "status"); }))
            << tmux.Capture();
    }
    EXPECT_EQ(ReadFile(folder / "status"), "0\n");
    EXPECT_EQ(ReadFile(folder / "NAMEDISK.ZQW").substr(0, 21), "\"" + std::string(19, ' ') + "\"");
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace
}  // namespace tavello::testing
