// How a step of tvl fails: a kind, which callers sort failures by (the batch's report, the
// exit status), and a message made where the failure happened, shown to the user as it is.
// No caller ever reads the kind back out of the message.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tvl {

enum class FailureKind {
    kMissing,       // no such file or folder: a source, an image, a work file
    kUnreadable,    // it exists but cannot be opened or read (permission, I/O)
    kNotADiskette,  // a pipe, a character device, a socket, a folder that is no mount point
    kOtherFormat,   // an image format with headers of its own, or a compressed file
    kNotFat,        // not a FAT diskette image
    kBadContent,    // a work file that holds what tavello never writes; a drawn PDF not whole
    kRefused,       // a catalogue row, or answers, that tavello would refuse
    kTavello,       // tavello ended without writing a label record
    kCannotWrite,   // an output or a work file could not be written
    kUsage,         // an option or an argument that cannot be used
    // A part that tvl runs on is missing or broken, not anything the user gave: a module of the
    // suite, the label font, the print command. Reinstalling mends it.
    kNotInstalled,
    kCannotPrint,  // the printing system did not take the job: no printer, no scheduler, a refusal
};

struct Failure {
    FailureKind kind = FailureKind::kUsage;
    std::string message;  // one line, no trailing newline
};

// A value, or the failure that stands in its place.
template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::move(value)) {}            // NOLINT(google-explicit-constructor)
    Result(Failure failure) : state_(std::move(failure)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<T>(state_); }
    const T& value() const { return std::get<T>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Failure& failure() const { return std::get<Failure>(state_); }
    FailureKind kind() const { return failure().kind; }
    // The failure's message; empty when there is a value.
    const std::string& message() const {
        static const std::string kNone;
        return ok() ? kNone : failure().message;
    }

  private:
    std::variant<T, Failure> state_;
};

// A step that gives nothing back but may fail.
using Status = Result<std::monostate>;
inline Status Done() { return std::monostate{}; }

// The exit status of a command that ends on `failure`: 2 for a command line that is wrong,
// 1 for everything else.
inline int ExitStatus(const Failure& failure) {
    return failure.kind == FailureKind::kUsage ? 2 : 1;
}

}  // namespace tvl
