// Driving tavello for one diskette: the keys that answer its screens, its run in this process
// on a row's work folder, and how the run ended.
#pragma once

#include <array>
#include <string>

#include "console/screen.hpp"
#include "dos/dos_disk.hpp"
#include "dos/label_record.hpp"
#include "platform/work_folder.hpp"
#include "shared/failure.hpp"
#include "tavello/driver.hpp"

namespace tvl::batch {

struct LabelAnswers {
    std::string name;  // UTF-8; empty types a single blank, which tavello names "NO NAME"
    bool master = false;
    // UTF-8; an empty one before a later one stays empty
    std::array<std::string, dos::kCommentLines> comments;
};

// Why tavello would refuse these comments for this many names and ask for new ones, "" when
// they pass; the message gives the limit and the lines left for comments.
std::string OverallLimitProblem(int file_count, int comment_count);

// The keys of a whole run: a key for the title screen, the name and Enter, the master answer,
// each comment line and Enter (an empty line between two others as a typed character dropped
// by a function key), Enter on the next empty field unless all eight are used, and N when
// tavello asks to limit the comments to one label, so they are kept and the label continues.
// `file_count` is the number of names the directory stage found.
// The failure (kRefused) says why tavello would refuse the answers.
Result<std::string> KeysFor(const LabelAnswers& answers, int file_count);

// How a run of tavello ended (its fatal report and precondition end among them).
struct TavelloRun {
    tavello::RunOutcome outcome;
};

// tavello in this process on the work files of `folder`, reading `keys`, with no terminal and
// no sound: the piped program without its process; `screen` holds its last screen. Safe to
// run on several threads at once, each on a folder of its own.
TavelloRun RunTavelloInFolder(const std::string& folder, std::string keys, console::Screen& screen);
TavelloRun RunTavelloInFolder(const std::string& folder, std::string keys);
// The same on a folder a caller keeps open across its stages.
TavelloRun RunTavelloInFolder(platform::WorkFolder& folder, std::string keys);
// The same on work files of any disk (a row's, held in memory).
TavelloRun RunTavelloOnDisk(dos::DosDisk& disk, std::string keys);

}  // namespace tvl::batch
