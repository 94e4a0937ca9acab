// A system call that reads or writes, scripted: each call gives the next answer of a list (so
// many bytes moved, or a failure with its errno), so that a loop over it can be made to meet
// EINTR, short reads and writes, a full disk and the end of a file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace tavello::testing {

// One answer: move up to `bytes` bytes (0 for none: the end of a file for a read), or fail
// with `error` when it is not 0.
struct CallAnswer {
    std::size_t bytes = 0;
    int error = 0;
};

// More than any call asks for: "all it asks".
inline constexpr std::size_t kAllBytes = 1 << 20;

// The answers in turn, and how many were given; a call past them fails the test (EBADF) and
// so ends the loop.
class CallScript {
  public:
    CallScript() = default;
    explicit CallScript(std::vector<CallAnswer> answers) : answers_(std::move(answers)) {}

    // The next answer for a call asking for `count` bytes: -1 with errno set for a failure,
    // else what `move` moved of the at most `count` bytes the answer allows.
    long Next(std::size_t count, const std::function<std::size_t(std::size_t)>& move) {
        if (given_ == answers_.size()) {
            ADD_FAILURE() << "a call past the script";
            errno = EBADF;
            return -1;
        }
        const CallAnswer answer = answers_[given_++];
        if (answer.error != 0) {
            errno = answer.error;
            return -1;
        }
        return static_cast<long>(move(std::min(answer.bytes, count)));
    }

    std::size_t given() const { return given_; }

  private:
    std::vector<CallAnswer> answers_;
    std::size_t given_ = 0;
};

}  // namespace tavello::testing
