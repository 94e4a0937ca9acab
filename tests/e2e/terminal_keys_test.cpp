// Keys as a real terminal emulator (tmux) sends them to the name field: Ctrl+J is a control
// character shown as its glyph, a lone Esc clears the field after the Esc wait, and Alt+D
// (ESC and d at once) is the PC's Alt+D, a two-code key that ends the field and drops its text.
#include <gtest/gtest.h>

#include <string>

#include "support/disk_images.hpp"
#include "support/pane_run.hpp"
#include "support/text.hpp"
#include "support/tmux_session.hpp"

namespace tavello::testing {
namespace {

TEST(TerminalKeys, CtrlJAndAltDInTheNameField) {
    if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    SampleFolder folder;
    {
        PaneRun run(folder, "TERM=xterm-256color LC_ALL= LC_CTYPE= LANG=C.UTF-8",
                    Quote(TAVELLO_BINARY));
        TmuxSession& tmux = run.tmux();
        ASSERT_TRUE(tmux.started()) << tmux.error();
        ASSERT_TRUE(tmux.WaitForText("Hit any key to continue")) << tmux.Capture();
        tmux.SendText("x");
        ASSERT_TRUE(run.WaitLine(9, "DISKETTE NAME:")) << tmux.Capture();

        // Ctrl+J is typed into the field as the character 10, shown as its glyph.
        tmux.SendText("a");
        tmux.SendKeys({"C-j"});
        tmux.SendText("b");
        ASSERT_TRUE(run.WaitLine(9, "DISKETTE NAME:   a◙b" + Repeat("■", 14))) << tmux.Capture();
        // Esc alone clears the field once the Esc wait is over.
        tmux.SendKeys({"Escape"});
        ASSERT_TRUE(run.WaitLine(9, "DISKETTE NAME:   " + Repeat("■", 17))) << tmux.Capture();
        // Alt+D ends the field like a function key: the master question follows, the name is
        // dropped and the squares after the text stay.
        tmux.SendText("abc");
        ASSERT_TRUE(run.WaitLine(9, "abc" + Repeat("■", 14))) << tmux.Capture();
        tmux.SendKeys({"M-d"});
        ASSERT_TRUE(run.WaitLine(9, "IS THIS A MASTER DISK (Y/N)")) << tmux.Capture();
        EXPECT_NE(run.Line(9).find("DISKETTE NAME:   abc" + Repeat("■", 14)), std::string::npos)
            << run.Line(9);
        tmux.SendText("n");
        ASSERT_TRUE(run.WaitLine(5, "COMMENTS:")) << tmux.Capture();
        tmux.SendKeys({"Enter"});
        ASSERT_TRUE(run.WaitDone()) << tmux.Capture();
    }
    EXPECT_EQ(folder.Read("status"), "0\n");
    EXPECT_EQ(folder.Read("NAMEDISK.ZQW").substr(0, 21), "\"" + std::string(19, ' ') + "\"");
}

}  // namespace
}  // namespace tavello::testing
