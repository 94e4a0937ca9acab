// The rule every command that writes files keeps: an output never replaces what the command
// reads, nor another of its outputs, and a path that cannot take the output is refused before
// any work is done.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/output_file.hpp"
#include "shared/failure.hpp"

namespace tvl {

// A path a command reads or writes, with the words that name it in a message: "the report",
// "the image" with " of line 3" after its path.
struct RolePath {
    RolePath(std::string role_words, std::string file, bool is_folder = false,
             std::string words_after = {})
        : role(std::move(role_words)),
          path(std::move(file)),
          folder(is_folder),
          after(std::move(words_after)) {}
    std::string role;
    std::string path;
    bool folder = false;  // an output that is a folder (the batch's work folder)
    std::string after;    // said after the path
    // The file the path is read from, when known already and not the file of its name: the
    // archive holding a member.
    std::optional<platform::FileIdentity> read_from;
};

// "" and "-" name standard output, not a file.
inline bool IsStandardOutput(const std::string& path) { return path.empty() || path == "-"; }

// The work files of `folder` as inputs: the five names of the suite, in any case.
std::vector<RolePath> WorkFileInputs(const std::string& folder);

// Done when none of the work files of `folder` (the five names, in any case) is the file
// `diskette` is read from; else the failure that says so. The directory stage and tavello
// write those names in place, so a diskette image named TEMPLIB.ZQW in the folder would be
// replaced by its own name list.
Status CheckWorkFilesSpare(const std::string& folder, const RolePath& diskette);

// The file each path is (its `read_from`, else platform::IdentifyFile), as the check below
// compares them.
std::vector<platform::FileIdentity> IdentifyAll(const std::vector<RolePath>& paths);

// Done when the outputs can be written as asked; else a failure saying why not: an output that
// is an input or another output (the same file by device and inode where it exists, by its
// resolved path where it does not), or a path that cannot take an output at all (a folder, a
// socket, a missing folder). Standard output ("" or "-") is no file and clashes with no file,
// but takes one output only.
Status CheckOutputs(const std::vector<RolePath>& inputs, const std::vector<RolePath>& outputs);

// The same, for inputs whose files are known already (platform::IdentifyFile), as a batch knows
// its images: `named(i)` gives the words that name input i, "the image a.img of line 3", and is
// asked only for the input a message names.
Status CheckOutputs(std::span<const platform::FileIdentity> inputs,
                    const std::function<std::string(std::size_t)>& named,
                    const std::vector<RolePath>& outputs);

// Done when the file at `path` may be replaced by an output that begins with one of `starts`:
// there is none, it is no regular file (a device, a pipe), it is empty, or it begins so, being
// an earlier output of the same kind. Else the failure that names it as no `kind` ("report of
// tvl batch") and left as it is, `advice` after: a file of the user's named by mistake.
Status CheckReplacesOnlyItsOwn(const std::string& path, std::span<const std::string_view> starts,
                               std::string_view kind, std::string_view advice);

}  // namespace tvl
