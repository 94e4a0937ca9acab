/*
 * Decides, before a command writes anything, whether its outputs would overwrite something they
 * must not. Paths are turned into file identities and compared as such, so one file reached under
 * two names still counts as one. The lists of identities run parallel to the lists of paths, and
 * messages find their words by that shared index. Nothing here writes or removes a file; a refusal
 * comes back as a Failure for the caller to show.
 */
#include "shared/outputs.hpp"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "dos/work_files.hpp"
#include "platform/image_file.hpp"
#include "platform/output_file.hpp"
#include "platform/work_folder.hpp"

namespace tvl {

namespace {

namespace fs = std::filesystem;

std::string Named(const RolePath& entry) { return entry.role + " " + entry.path + entry.after; }

// Begins with its own colon, as it is put straight after a path, and has no full stop, so that
// CheckWorkFilesSpare can add another way out.
constexpr const char* kNeverReplaced =
    ": an output never replaces what is read; give it another name";

}  // namespace

// Gives at least one entry for each name, and more where the folder holds the name in several
// cases, such as TEMPLIB.ZQW beside templib.zqw.
std::vector<RolePath> WorkFileInputs(const std::string& folder) {
    std::vector<RolePath> inputs;
    platform::WorkFolder work(folder);  // listed once for the five names
    for (const std::string_view name : dos::kWorkFiles) {
        std::vector<platform::DosEntry> entries = work.Find(name);
        // A file tavello is yet to write is as much an input as one already there.
        if (entries.empty())
            inputs.emplace_back("the work file", (fs::path(folder) / name).string());
        for (const platform::DosEntry& entry : entries)
            inputs.emplace_back("the work file", (fs::path(folder) / entry.name).string());
    }
    return inputs;
}

Status CheckWorkFilesSpare(const std::string& folder, const RolePath& diskette) {
    // For a member of an archive, the file at risk is the archive, so read_from goes before the
    // path.
    const platform::FileIdentity read =
        diskette.read_from ? *diskette.read_from : platform::IdentifyFile(diskette.path);
    // A source that is not there cannot be a work file; its absence is left for the step that
    // reads it to report.
    if (!read.exists) return Done();
    // Only a regular file there now can be the diskette: the folder is listed once and no
    // path of a work file yet to be written is resolved.
    platform::WorkFolder work(folder);
    for (const std::string_view name : dos::kWorkFiles) {
        for (const platform::DosEntry& entry : work.Find(name)) {
            if (!entry.file) continue;
            const RolePath work_file("the work file", (fs::path(folder) / entry.name).string());
            if (platform::SameFile(read, platform::IdentifyFile(work_file.path)))
                return Failure{FailureKind::kUsage, Named(work_file) + " is " + Named(diskette) +
                                                        kNeverReplaced +
                                                        " or run in another folder"};
        }
    }
    return Done();
}

// Keeps the order and length of `paths`: CheckOutputs uses an index into the result to find the
// path it came from.
std::vector<platform::FileIdentity> IdentifyAll(const std::vector<RolePath>& paths) {
    std::vector<platform::FileIdentity> files;
    files.reserve(paths.size());
    for (const RolePath& path : paths)
        files.push_back(path.read_from ? *path.read_from : platform::IdentifyFile(path.path));
    return files;
}

Status CheckOutputs(const std::vector<RolePath>& inputs, const std::vector<RolePath>& outputs) {
    // One path given as an output and as an input is named once.
    for (const RolePath& output : outputs) {
        // Without this, "-" given both as an input and as an output would be taken for one file.
        if (IsStandardOutput(output.path)) continue;
        for (const RolePath& input : inputs)
            if (input.path == output.path)
                return Failure{FailureKind::kUsage, output.path + " is both " + output.role +
                                                        output.after + " and " + input.role +
                                                        input.after + kNeverReplaced};
    }
    // The span refers to the temporary vector from IdentifyAll, which lives until this call has
    // returned.
    return CheckOutputs(
        IdentifyAll(inputs), [&](std::size_t i) { return Named(inputs[i]); }, outputs);
}

Status CheckOutputs(std::span<const platform::FileIdentity> inputs,
                    const std::function<std::string(std::size_t)>& named,
                    const std::vector<RolePath>& outputs) {
    // output_ids[i] belongs to outputs[i], so each turn of the loop that goes on must add exactly
    // one entry.
    std::vector<platform::FileIdentity> output_ids;
    const RolePath* on_standard_output = nullptr;
    for (const RolePath& output : outputs) {
        if (IsStandardOutput(output.path)) {
            // Two outputs on standard output would come out mixed.
            if (on_standard_output != nullptr)
                return Failure{FailureKind::kUsage,
                               output.role + " and " + on_standard_output->role +
                                   " both go to standard output: give each output a name of its "
                                   "own"};
            on_standard_output = &output;
            // A blank entry that only keeps the indexes in step.
            output_ids.emplace_back();
            continue;
        }
        // A folder is refused by InspectOutput, so an output meant to be one skips that check but
        // is still compared with the other files below.
        if (!output.folder) {
            const platform::OutputTarget target = platform::InspectOutput(output.path);
            if (target.kind == platform::OutputKind::kRefused)
                return Failure{FailureKind::kCannotWrite,
                               "cannot write " + output.role + ": " + target.error};
        }
        const platform::FileIdentity id = platform::IdentifyFile(output.path);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (platform::SameFile(id, inputs[i]))
                return Failure{FailureKind::kUsage,
                               Named(output) + " is " + named(i) + kNeverReplaced};
        }
        // Only earlier outputs are in output_ids, so each pair is compared once. For outputs "-",
        // "a" and "a", the third skips the blank entry 0 and clashes with entry 1.
        for (std::size_t i = 0; i < output_ids.size(); ++i) {
            if (!IsStandardOutput(outputs[i].path) && platform::SameFile(id, output_ids[i]))
                return Failure{FailureKind::kUsage, Named(output) + " is " + Named(outputs[i]) +
                                                        ": give each output a name of its own"};
        }
        output_ids.push_back(id);
    }
    return Done();
}

Status CheckReplacesOnlyItsOwn(const std::string& path, std::span<const std::string_view> starts,
                               std::string_view kind, std::string_view advice) {
    if (platform::InspectSource(path).kind != platform::SourceKind::kRegularFile) return Done();
    // Reading as many bytes as the longest start is enough to test them all: for starts of 5 and 8
    // bytes, 8 are read.
    std::size_t longest = 0;
    for (const std::string_view start : starts) longest = std::max(longest, start.size());
    std::string error;
    const std::unique_ptr<platform::ImageFile> file = platform::ImageFile::Open(path, error);
    std::string head(longest, '\0');
    // Stays -1 when the file cannot be opened, so that failure is refused below like a failed
    // read.
    long long got = -1;
    if (file)
        got = file->ReadAt(0, {reinterpret_cast<std::uint8_t*>(head.data()), head.size()}, error);
    // Cut to what was really read, so that a short file is not compared with the zero bytes head
    // was filled with. A file of 3 bytes leaves 3 and cannot match a start of 5.
    head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    const bool own = std::ranges::any_of(
        starts, [&](const std::string_view start) { return head.starts_with(start); });
    // A file that could not be read is refused as well, since nothing shows that it is an earlier
    // output.
    if (file && got >= 0 && (head.empty() || own)) return Done();
    return Failure{FailureKind::kUsage, path + " is there already and is no " + std::string(kind) +
                                            ", so it is left as it is: " + std::string(advice)};
}

}  // namespace tvl
