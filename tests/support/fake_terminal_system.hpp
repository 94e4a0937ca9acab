// The operating system's side of a terminal, for tests: keys, signals, size changes and stalls
// arrive at set times on a fake clock, which moves only while the terminal waits; what the
// terminal writes is kept, and the calls that change the terminal's state are logged.
#pragma once

#include <csignal>
#include <string>
#include <vector>

#include "platform/terminal_system.hpp"
#include "support/fake_clock.hpp"

namespace tavello::testing {

class FakeTerminalSystem : public platform::TerminalSystem {
  public:
    // The terminal waits with no time limit while nothing more is scripted: the test is over.
    struct Idle {};

    explicit FakeTerminalSystem(FakeClock& clock, platform::TerminalSize size = {25, 80});

    // What happens `at` seconds after the fake was made.
    void Input(double at, std::string bytes);
    void Signal(double at, int signal);
    void Resize(double at, int rows, int cols);  // the new size, then SIGWINCH
    void HangUp(double at);
    // From `at` on the terminal takes no output (nobody reads it); `until`: it drains again.
    void StallOutput(double at, double until = -1);

    // Seconds since the fake was made.
    double Elapsed() const { return clock_.Now() - origin_; }
    const std::string& output() const { return output_; }
    // attach, raw, saved, stop, stop job, detach, end <signal>; "write" for each run of written
    // bytes.
    const std::vector<std::string>& calls() const { return calls_; }
    // What the terminal wrote from byte `from` on.
    std::string OutputFrom(std::size_t from) const { return output_.substr(from); }
    bool attached() const { return attached_; }
    bool raw() const { return raw_; }

    bool Attach(std::string_view crash_restore, std::string& error) override;
    void Detach() override;
    void SetRawModes() override;
    void SetSavedModes() override;
    platform::TerminalSize Size() override { return size_; }
    Wake WaitFor(Await what, int timeout_ms) override;
    Read ReadInput(std::string& buffer) override;
    long WriteOutput(std::string_view bytes) override;
    int TakeSignal() override;
    void StopLikeSigtstp() override;
    void StopJob() override;
    void EndBySignal(int signal) override;

    // What Attach may fail with, for the test of that path.
    std::string attach_error;

  private:
    struct Event {
        enum class Kind { kInput, kSignal, kResize, kHangUp, kStall, kDrain } kind;
        double at;  // on the fake clock
        std::string bytes;
        int signal = 0;
        platform::TerminalSize size;
    };

    void Add(Event event);
    void Apply(const Event& event);
    // Applies the events that are due by now.
    void Catch();
    bool Ready(Await what) const;
    void Log(const std::string& call);

    FakeClock& clock_;
    double origin_;
    platform::TerminalSize size_;
    std::vector<Event> events_;  // in time order, not yet applied
    std::string input_;
    std::vector<int> signals_;
    bool gone_ = false;
    bool stalled_ = false;
    bool attached_ = false;
    bool raw_ = false;
    std::string output_;
    std::vector<std::string> calls_;
};

}  // namespace tavello::testing
