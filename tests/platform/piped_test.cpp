#include "platform/piped.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "console/keyboard.hpp"

namespace platform {
namespace {

TEST(ScreenText, RowsAsUtf8WithoutTrailingBlanks) {
    console::Screen screen;
    screen.Locate(1, 1);
    screen.Print("\xc9\xcd\xcd\xbb");  // a double-line box corner, edge and corner
    screen.Locate(2, 1);
    screen.Print(
        "\xba"
        "a b   ");  // trailing blanks go
    screen.Locate(3, 3);
    screen.PutChar(0x07);  // a control character shows as its picture
    screen.PutChar(0);     // character 0 shows as a blank
    screen.PutChar('x');
    screen.Locate(4, 80);
    screen.PutChar('\xfe');  // the last column counts too
    screen.Locate(5, 1);
    screen.PutChar(0);  // a row of nothing but blanks and zeros is empty

    std::string expected =
        "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x90\xe2\x95\x97\n"
        "\xe2\x95\x91"
        "a b\n"
        "  \xe2\x80\xa2 x\n" +
        std::string(79, ' ') + "\xe2\x96\xa0\n";
    for (int row = 5; row <= 25; ++row) expected += "\n";
    EXPECT_EQ(ScreenText(screen), expected);
}

TEST(ScreenText, BlankScreenIs25EmptyLines) {
    EXPECT_EQ(ScreenText(console::Screen()), std::string(25, '\n'));
}

class Pipe {
  public:
    Pipe() {
        int fds[2];
        if (pipe(fds) != 0) ADD_FAILURE() << "pipe failed";
        read_ = fds[0];
        write_ = fds[1];
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    int read_end() const { return read_; }
    void Send(const std::string& bytes) {
        ASSERT_EQ(write(write_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void CloseWrite() {
        if (write_ >= 0) close(write_);
        write_ = -1;
    }
    void CloseRead() {
        if (read_ >= 0) close(read_);
        read_ = -1;
    }

  private:
    int read_ = -1;
    int write_ = -1;
};

TEST(FdByteSource, ReadsAppendsAndEnds) {
    Pipe pipe;
    FdByteSource source(pipe.read_end());
    std::string buffer = "x";
    pipe.Send("yz");
    ASSERT_TRUE(source.Read(buffer));
    EXPECT_EQ(buffer, "xyz");
    pipe.Send("\x1b[A");
    pipe.CloseWrite();
    ASSERT_TRUE(source.Read(buffer));
    EXPECT_EQ(buffer, "xyz\x1b[A");
    EXPECT_FALSE(source.Read(buffer));
    EXPECT_EQ(buffer, "xyz\x1b[A");
}

TEST(FdByteSource, KeysFromAPipeUntilTheEnd) {
    Pipe pipe;
    FdByteSource source(pipe.read_end());
    console::ByteKeyboard keyboard(source);
    pipe.Send("a\r\n\x1b[11~\x1b");  // the last ESC is settled as Esc when the input ends
    pipe.CloseWrite();
    EXPECT_EQ(keyboard.ReadKey(), console::KeyRead::Char('a'));
    EXPECT_EQ(keyboard.ReadKey(), console::KeyRead::Char(console::key::kEnter));
    EXPECT_EQ(keyboard.ReadKey(), console::KeyRead::Extended(console::scan::kF1));
    EXPECT_EQ(keyboard.ReadKey(), console::KeyRead::Char(console::key::kEsc));
    EXPECT_THROW(keyboard.ReadKey(), console::KeyboardEnded);
}

TEST(FdByteSource, TerminationSignalWhileWaitingThrows) {
    Pipe pipe;
    std::atomic<bool> done{false};
    std::thread sender;
    {
        FdByteSource source(pipe.read_end());
        std::string buffer;
        sender = std::thread([&pipe, &done] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            kill(getpid(), SIGTERM);
            // Should the signal go unnoticed, input ends the wait after a few seconds, and the
            // test fails instead of hanging.
            for (int i = 0; i < 300 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!done) pipe.Send("late");
        });
        try {
            source.Read(buffer);
            ADD_FAILURE() << "Read returned instead of throwing; buffer: " << buffer;
        } catch (const console::TerminationRequested& request) {
            EXPECT_EQ(request.signal, SIGTERM);
        }
        done = true;
        sender.join();
    }
    // Without a byte source the signal has its default action again.
    struct sigaction action = {};
    sigaction(SIGTERM, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
}

TEST(FdByteSource, SignalAlreadyWaitingIsHonouredBeforeInput) {
    Pipe pipe;
    FdByteSource source(pipe.read_end());
    pipe.Send("abc");
    raise(SIGHUP);
    std::string buffer;
    try {
        source.Read(buffer);
        ADD_FAILURE() << "Read returned " << buffer;
    } catch (const console::TerminationRequested& request) {
        EXPECT_EQ(request.signal, SIGHUP);
    }
    // The input is still there afterwards.
    ASSERT_TRUE(source.Read(buffer));
    EXPECT_EQ(buffer, "abc");
}

}  // namespace
}  // namespace platform
