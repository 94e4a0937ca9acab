/*
 * Keeps one script of events sorted by clock time, and each wait, read, write or signal call first
 * applies the events that are due and then answers from the state they left. That state is the
 * waiting input, the queued signals, the size and a few flags. Waiting is what moves the clock:
 * WaitFor jumps from event to event until something it waits for is there, the time is up or the
 * script is empty.
 */
#include "support/fake_terminal_system.hpp"

#include <algorithm>

namespace tavello::testing {

FakeTerminalSystem::FakeTerminalSystem(FakeClock& clock, platform::TerminalSize size)
    : clock_(clock), origin_(clock.Now()), size_(size) {}

void FakeTerminalSystem::Add(Event event) {
    // Scripts count from the fake's creation, the list in clock time: if the clock stood at 1000,
    // an event at 2.5 is stored as 1002.5.
    event.at += origin_;
    // After the events of the same time already scripted, so that their order is kept.
    const auto later = std::upper_bound(events_.begin(), events_.end(), event.at,
                                        [](double at, const Event& e) { return at < e.at; });
    events_.insert(later, std::move(event));
}

void FakeTerminalSystem::Input(double at, std::string bytes) {
    Add({Event::Kind::kInput, at, std::move(bytes), 0, {}});
}

void FakeTerminalSystem::Signal(double at, int signal) {
    Add({Event::Kind::kSignal, at, "", signal, {}});
}

void FakeTerminalSystem::Resize(double at, int rows, int cols) {
    Add({Event::Kind::kResize, at, "", SIGWINCH, {rows, cols}});
}

void FakeTerminalSystem::HangUp(double at) { Add({Event::Kind::kHangUp, at, "", 0, {}}); }

void FakeTerminalSystem::StallOutput(double at, double until) {
    Add({Event::Kind::kStall, at, "", 0, {}});
    // A negative `until` scripts no drain, so the stall lasts.
    if (until >= 0) Add({Event::Kind::kDrain, until, "", 0, {}});
}

void FakeTerminalSystem::Apply(const Event& event) {
    switch (event.kind) {
        case Event::Kind::kInput: input_ += event.bytes; break;
        case Event::Kind::kSignal: signals_.push_back(event.signal); break;
        case Event::Kind::kResize:
            // The size changes before the signal is queued, so whoever takes SIGWINCH and asks for
            // the size gets the new one.
            size_ = event.size;
            signals_.push_back(SIGWINCH);
            break;
        case Event::Kind::kHangUp: gone_ = true; break;
        case Event::Kind::kStall: stalled_ = true; break;
        case Event::Kind::kDrain: stalled_ = false; break;
    }
}

void FakeTerminalSystem::Catch() {
    // Events due exactly now count as due; WaitFor relies on this after it has moved the clock to
    // an event's time.
    while (!events_.empty() && events_.front().at <= clock_.Now()) {
        const Event event = events_.front();
        events_.erase(events_.begin());
        Apply(event);
    }
}

bool FakeTerminalSystem::Ready(Await what) const {
    switch (what) {
        // A hang-up also makes input ready, so that the wait ends and ReadInput can report it.
        case Await::kInput: return !input_.empty() || gone_;
        case Await::kOutput: return !stalled_;
        case Await::kSignals: return false;
    }
    return false;
}

void FakeTerminalSystem::Log(const std::string& call) { calls_.push_back(call); }

bool FakeTerminalSystem::Attach(std::string_view, std::string& error) {
    if (!attach_error.empty()) {
        error = attach_error;
        return false;
    }
    signals_.clear();  // what was waiting is dropped
    attached_ = true;
    Log("attach");
    return true;
}

void FakeTerminalSystem::Detach() {
    attached_ = false;
    Log("detach");
}

void FakeTerminalSystem::SetRawModes() {
    raw_ = true;
    Log("raw");
}

void FakeTerminalSystem::SetSavedModes() {
    raw_ = false;
    Log("saved");
}

platform::TerminalSystem::Wake FakeTerminalSystem::WaitFor(Await what, int timeout_ms) {
    const double until = clock_.Now() + (timeout_ms < 0 ? 0 : timeout_ms / 1000.0);
    for (;;) {
        Catch();
        // A pending signal wins over ready input, and it stays queued until TakeSignal removes it.
        if (!signals_.empty()) return Wake::kSignal;
        if (Ready(what)) return Wake::kReady;
        // An event exactly at the deadline still comes first: from 1000, a 500 ms wait applies an
        // event at 1000.5 before it can time out.
        if (events_.empty() || (timeout_ms >= 0 && events_.front().at > until)) {
            if (timeout_ms < 0) throw Idle{};
            clock_.Advance(until - clock_.Now());
            return Wake::kTimeout;
        }
        // The event may not be what is waited for, such as a drain during a wait for input; the
        // loop then goes on to the next.
        clock_.Advance(std::max(0.0, events_.front().at - clock_.Now()));
    }
}

platform::TerminalSystem::Read FakeTerminalSystem::ReadInput(std::string& buffer) {
    Catch();
    // Bytes that came before a hang-up are handed over first; only an empty input reports kGone.
    if (input_.empty()) return gone_ ? Read::kGone : Read::kNothing;
    buffer += input_;
    input_.clear();
    return Read::kBytes;
}

long FakeTerminalSystem::WriteOutput(std::string_view bytes) {
    Catch();
    // Zero tells the caller that nothing was taken; these bytes are neither kept nor logged.
    if (stalled_) return 0;
    if (calls_.empty() || calls_.back() != "write") Log("write");
    output_ += bytes;
    return static_cast<long>(bytes.size());
}

int FakeTerminalSystem::TakeSignal() {
    Catch();
    if (signals_.empty()) return 0;
    const int signal = signals_.front();
    signals_.erase(signals_.begin());
    return signal;
}

void FakeTerminalSystem::StopLikeSigtstp() {
    Log("stop");
    // The shell continues the job at once.
    signals_.push_back(SIGCONT);
}

void FakeTerminalSystem::StopJob() {
    Log("stop job");
    signals_.push_back(SIGCONT);
}

void FakeTerminalSystem::EndBySignal(int signal) { Log("end " + std::to_string(signal)); }

}  // namespace tavello::testing
