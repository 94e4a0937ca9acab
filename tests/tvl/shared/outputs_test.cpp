// Where the outputs of `tvl label`, `tvl batch` and `tvl SOURCE` go, crossed with every kind of
// target a user can give: what is written, what is refused, and that nothing else in the
// folder changes (each other entry's type, mode and bytes or link are compared before and
// after the run).
#include "shared/outputs.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/disk_images.hpp"
#include "support/text.hpp"

namespace tvl {
namespace {

namespace fs = std::filesystem;
using namespace tavello::testing;

// Typed to the program by the Folder constructor, whose run makes the work files, and again by the
// SOURCE case. The label and batch cases get no keys.
constexpr const char* kKeys = "xgames\rnOn the label\r\r";
// The Folder constructor puts a file of this name on the diskette, so the two must stay the same.
// The checks search raw bytes for it, which works because each run asks for the text format.
constexpr const char* kLabelText = "ZORK.COM";  // a name the label lists

// A new value needs its own branch in CommandName, in MainInput and in the argument switch of the
// test, a look at OtherInput, and a place in the list that Cases() walks.
enum class Command { kLabel, kBatch, kSource };

std::string CommandName(Command command) {
    switch (command) {
        case Command::kLabel: return "label";
        case Command::kBatch: return "batch";
        case Command::kSource: return "SOURCE";
    }
    // Reached only by a value outside the enumeration, as the switch returns for each named one.
    return {};
}

// The folder every case runs in: an image, a catalogue listing it and the work files of a
// run on it, so that each command has its inputs beside the target.
class Folder {
  public:
    Folder() {
        // The run folder and the work folder are siblings, so work files written to the second
        // never show up in the comparison of the first.
        fs::create_directories(Dir());
        fs::create_directories(scratch_.File("work"));
        tavello::testing::MakeDiskette(File("games.img"), 360,
                                       {DisketteFile("ZORK.COM", 700), DisketteFile("A.TXT", 9)});
        WriteBytes(File("catalog.csv"), "image,name,master,comment 1\r\ngames.img,games,n,Hi\r\n");
        // Running with -C . leaves the work files in the run folder itself, where the label
        // command later looks for its input.
        const tavello::testing::CapturedRun run =
            RunProgram(TVL_EXECUTABLE, {"games.img", "-C", "."}, Dir(), kKeys);
        // A constructor cannot use ASSERT, which returns from the function, so the result is kept
        // here and the test asserts ok() before it relies on the folder. The exit code alone is
        // not enough: the label cases need the record file to exist.
        ok_ = run.exit.code == 0 && fs::exists(File("NAMEDISK.ZQW"));
    }
    bool ok() const { return ok_; }
    std::string Dir() const { return scratch_.File("out"); }
    std::string File(const std::string& name) const { return Dir() + "/" + name; }
    std::string Work() const { return scratch_.File("work"); }

  private:
    ScratchFolder scratch_;
    bool ok_ = false;
};

// One entry as the comparison sees it.
std::string Fingerprint(const fs::path& path) {
    // lstat describes a link itself instead of following it, so a link replaced by a regular file
    // gives a different print.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "gone";
    // st_mode carries the entry's type as well as its permission bits, so a chmod changes the
    // print even when the bytes stay the same.
    std::string print = std::to_string(st.st_mode) + ":";
    // The link's text is compared, not the file it leads to, so a dangling link has a print too.
    if (S_ISLNK(st.st_mode)) return print + fs::read_symlink(path).string();
    if (S_ISREG(st.st_mode))
        return print + std::to_string(std::hash<std::string>{}(ReadBytes(path)));
    // Devices are told apart by their numbers without being opened. Reading one for its bytes
    // could block or never end.
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return print + std::to_string(st.st_rdev);
    // Folders and pipes are compared by mode alone: a folder is not descended into, and opening a
    // pipe to read it could hang.
    return print;
}

// Maps each entry's name to its print, leaving out the names in `changed`. Comparing two such maps
// catches altered entries and also added or removed ones, because the keys differ then. Only the
// top level is listed, so a caller that cares about a subfolder passes it separately.
std::map<std::string, std::string> Fingerprints(const std::string& dir,
                                                const std::vector<std::string>& changed) {
    std::map<std::string, std::string> prints;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // Names are matched without their folder, so `changed` holds plain names such as l.txt,
        // not paths.
        if (std::find(changed.begin(), changed.end(), name) == changed.end())
            prints[name] = Fingerprint(entry.path());
    }
    return prints;
}

// Tells the kind of the entry itself: a link to a regular file is not S_IFREG here. A path that
// does not exist is of no kind and gives false.
bool IsKind(const std::string& path, mode_t kind) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

// Keeps the permission, set-id and sticky bits and drops the type, so a regular file of mode 0600
// gives 0600 and not 0100600. A missing path gives 0.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A character device of the given numbers in the folder, when this user may make one and
// the folder's file system lets it be opened.
bool MakeDevice(const std::string& path, unsigned major_number, unsigned minor_number) {
    // Making a character device usually needs root, so failure here is an ordinary outcome that
    // leads to a skipped case.
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(major_number, minor_number)) != 0)
        return false;
    // A file system mounted without device support can hold the node and still refuse to open it,
    // so creation alone proves too little. It is opened for writing because that is how an output
    // uses it.
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

struct Outcome {
    // Also the value given to a run ended by a signal, so such a run matches neither an expected 0
    // nor an expected 1.
    int status = -1;
    std::string out;
    std::string err;
};

// One row of the table. The test calls `make` on a fresh folder before it takes the first prints,
// so whatever `make` creates belongs to the state that must survive, unless `changed` names it.
// `check` runs after the command has ended.
struct Target {
    const char* what;
    // Prepares the folder; gives the path for -o, or "" to skip the case (a device that
    // cannot be made here). `extra` gets further options.
    std::function<std::string(const Folder&, Command, std::vector<std::string>& extra)> make;
    // The entries of the folder the run may change.
    std::vector<std::string> changed;
    // Checks the outcome.
    std::function<void(const Folder&, const Outcome&)> check;
    // Set for the rows that pass --report; Cases() leaves them out for the other two commands.
    bool batch_only = false;
};

// Any status but 0 passes, including the -1 of a signal, so it is the words on standard error that
// tell a refusal from a crash.
void ExpectRefused(const Outcome& run, const std::string& words) {
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(words), std::string::npos) << run.err;
    // A refused run must not have sent the label to standard output instead.
    EXPECT_EQ(run.out.find(kLabelText), std::string::npos) << run.out;
}

// The name must itself be a regular file, as links are not followed. Rows that write through a
// link therefore pass the name of the file behind it.
void ExpectLabelIn(const Folder& folder, const std::string& name, const Outcome& run) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(IsKind(folder.File(name), S_IFREG)) << name;
    EXPECT_NE(ReadBytes(folder.File(name)).find(kLabelText), std::string::npos) << name;
}

// The main input of each command, and a second one.
std::string MainInput(Command command) {
    switch (command) {
        case Command::kLabel: return "NAMEDISK.ZQW";
        case Command::kBatch: return "catalog.csv";
        case Command::kSource: return "games.img";
    }
    return {};
}
// For a batch the image is an input only because a row of the catalogue lists it. For SOURCE this
// is the same file as the main input.
std::string OtherInput(Command command) {
    return command == Command::kLabel ? "TEMPFILE.ZQW" : "games.img";
}

// Each row gives what, make, changed, check and, where needed, batch_only, in that order. The
// functions capture nothing and get the folder as an argument, so the table can be built before
// any folder exists.
std::vector<Target> Targets() {
    return {
        {"a new regular file",
         [](const Folder& f, Command, std::vector<std::string>&) { return f.File("l.txt"); },
         {"l.txt"},
         [](const Folder& f, const Outcome& run) { ExpectLabelIn(f, "l.txt", run); }},
        {"an earlier output of mode 0600 keeps its mode",
         [](const Folder& f, Command, std::vector<std::string>&) {
             // The old text does not contain the label's file name, so finding that name
             // afterwards proves that the file was written anew.
             WriteBytes(f.File("l.txt"), "old");
             ::chmod(f.File("l.txt").c_str(), 0600);
             return f.File("l.txt");
         },
         {"l.txt"},
         [](const Folder& f, const Outcome& run) {
             ExpectLabelIn(f, "l.txt", run);
             // A replacement made as a new file with default permissions would fail here.
             EXPECT_EQ(ModeOf(f.File("l.txt")), 0600u);
         }},
        {"a symbolic link: the file it names is replaced, the link stays",
         [](const Folder& f, Command, std::vector<std::string>&) {
             WriteBytes(f.File("named.txt"), "old");
             ::chmod(f.File("named.txt").c_str(), 0640);
             // A relative link is resolved from the folder holding it, so it leads to named.txt
             // beside it. Only named.txt is listed as changed, so the link l.txt is still compared
             // and has to remain the same link.
             fs::create_symlink("named.txt", f.File("l.txt"));
             return f.File("l.txt");
         },
         {"named.txt"},
         [](const Folder& f, const Outcome& run) {
             ExpectLabelIn(f, "named.txt", run);
             EXPECT_EQ(ModeOf(f.File("named.txt")), 0640u);
         }},
        {"a dangling link: the file it names is made",
         [](const Folder& f, Command, std::vector<std::string>&) {
             // Nothing named new.txt exists yet. It is listed as changed so that its appearance
             // does not count as a difference, while l.txt must still be a link with the same
             // text.
             fs::create_symlink("new.txt", f.File("l.txt"));
             return f.File("l.txt");
         },
         {"new.txt"},
         [](const Folder& f, const Outcome& run) { ExpectLabelIn(f, "new.txt", run); }},
        {"links at temporary names never lead the bytes elsewhere",
         [](const Folder& f, Command, std::vector<std::string>&) {
             // Not listed as changed, so its bytes are compared after the run: output sent through
             // any of the links below would alter its print. The links themselves must survive as
             // well.
             WriteBytes(f.File("victim.txt"), "precious");
             for (const char* name : {"l.txt.part", ".l.txt.part", "l.txt.partial"})
                 fs::create_symlink("victim.txt", f.File(name));
             return f.File("l.txt");
         },
         {"l.txt"},
         [](const Folder& f, const Outcome& run) { ExpectLabelIn(f, "l.txt", run); }},
        {"a named pipe with a reader gets the label and stays a pipe",
         [](const Folder& f, Command, std::vector<std::string>&) {
             ::mkfifo(f.File("pipe").c_str(), 0600);
             // The pipe has no reader yet. The test opens one before the run and looks for the
             // label in it afterwards, so the check below covers only the status and the kind.
             return f.File("pipe");
         },
         {},
         [](const Folder& f, const Outcome& run) {
             EXPECT_EQ(run.status, 0) << run.err;
             EXPECT_TRUE(IsKind(f.File("pipe"), S_IFIFO));
         }},
        {"a character device takes the bytes and stays a device",
         [](const Folder& f, Command, std::vector<std::string>&) {
             // The empty string makes the test skip the row where the device cannot be made or
             // opened.
             return MakeDevice(f.File("null"), 1, 3) ? f.File("null") : std::string();
         },
         {},
         [](const Folder& f, const Outcome& run) {
             EXPECT_EQ(run.status, 0) << run.err;
             EXPECT_TRUE(IsKind(f.File("null"), S_IFCHR));
         }},
        {"a character device that refuses the bytes gives the reason",
         [](const Folder& f, Command, std::vector<std::string>&) {
             return MakeDevice(f.File("full"), 1, 7) ? f.File("full") : std::string();
         },
         {},
         [](const Folder& f, const Outcome& run) {
             // Exactly 1, where ExpectRefused takes any failure: here the target is accepted and
             // the write itself fails.
             EXPECT_EQ(run.status, 1);
             EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
             EXPECT_TRUE(IsKind(f.File("full"), S_IFCHR));
         }},
        {"standard output",
         [](const Folder&, Command, std::vector<std::string>&) { return std::string("-"); },
         {},
         [](const Folder&, const Outcome& run) {
             EXPECT_EQ(run.status, 0) << run.err;
             EXPECT_NE(run.out.find(kLabelText), std::string::npos);
         }},
        {"a folder is refused",
         [](const Folder& f, Command, std::vector<std::string>&) {
             fs::create_directories(f.File("sub"));
             return f.File("sub");
         },
         {},
         [](const Folder&, const Outcome& run) { ExpectRefused(run, "is a folder"); }},
        {"a missing folder is refused before anything runs",
         [](const Folder&, Command, std::vector<std::string>&) {
             // Lies outside the run folder, so the whole of that folder must stay as it was.
             return std::string("/nonexistent/l.txt");
         },
         {},
         [](const Folder&, const Outcome& run) {
             ExpectRefused(run, "cannot write the label");
             EXPECT_NE(run.err.find("the folder /nonexistent does not exist"), std::string::npos);
             // Not even tavello's first screen: nothing ran.
             EXPECT_EQ(run.out, "");
         }},
        {"the command's input is refused",
         [](const Folder& f, Command c, std::vector<std::string>&) { return f.File(MainInput(c)); },
         {},
         [](const Folder&, const Outcome& run) {
             // Because `changed` is empty, the input's own bytes are compared too, not just the
             // message.
             ExpectRefused(run, "an output never replaces what is read");
         }},
        {"another input (a listed image, the names) is refused",
         [](const Folder& f, Command c, std::vector<std::string>&) {
             return f.File(OtherInput(c));
         },
         {},
         [](const Folder&, const Outcome& run) {
             ExpectRefused(run, "an output never replaces what is read");
         }},
        {"the other output is refused",
         [](const Folder& f, Command, std::vector<std::string>& extra) {
             // Both options name a file that does not exist yet, so the clash has to be found from
             // the names. As l.txt is not listed as changed, it must not have been created either.
             extra = {"--report", f.File("l.txt")};
             return f.File("l.txt");
         },
         {},
         [](const Folder&, const Outcome& run) {
             ExpectRefused(run, "give each output a name of its own");
         },
         true},
        {"standard output for both outputs is refused",
         [](const Folder&, Command, std::vector<std::string>& extra) {
             extra = {"--report", "-"};
             return std::string("-");
         },
         {},
         [](const Folder&, const Outcome& run) {
             ExpectRefused(run, "both go to standard output: give each output a name of its own");
         },
         true},
        {"a report that cannot be written gives the reason",
         [](const Folder& f, Command, std::vector<std::string>& extra) {
             // The device comes first because without it the row has nothing to show and is
             // skipped.
             if (!MakeDevice(f.File("full"), 1, 7)) return std::string();
             extra = {"--report", f.File("full")};
             // The labels have a good target of their own, so l.txt is listed as changed: it may
             // be written although the report fails.
             return f.File("l.txt");
         },
         {"l.txt"},
         [](const Folder&, const Outcome& run) {
             EXPECT_EQ(run.status, 1);
             EXPECT_NE(run.err.find("cannot write "), std::string::npos) << run.err;
             // The message is matched in two pieces because the path between them depends on the
             // scratch folder.
             EXPECT_NE(run.err.find("full: No space left on device"), std::string::npos) << run.err;
         },
         true},
    };
}

struct OutputCase {
    Command command;
    Target target;
};

// Crosses the commands with the table: 13 rows apply to all three commands and 3 to batch alone,
// which gives 13 * 3 + 3 = 42 cases.
std::vector<OutputCase> Cases() {
    std::vector<OutputCase> cases;
    for (const Command command : {Command::kLabel, Command::kBatch, Command::kSource})
        for (const Target& target : Targets())
            if (!target.batch_only || command == Command::kBatch)
                cases.push_back({command, target});
    return cases;
}

class OutputTargetTest : public ::testing::TestWithParam<OutputCase> {};

// The order matters: prepare the target, open the pipe's reader, take the prints, run, check,
// drain the pipe, compare. Prints taken before the target is prepared would report the preparation
// itself as a change.
TEST_P(OutputTargetTest, WritesOnlyWhereAsked) {
    const OutputCase& c = GetParam();
    // Made afresh for each case, so no case sees what another has written.
    const Folder folder;
    ASSERT_TRUE(folder.ok());
    std::vector<std::string> extra;
    const std::string target = c.target.make(folder, c.command, extra);
    if (target.empty()) GTEST_SKIP() << "no character device can be made and opened here";
    // The read end of a pipe held open, so that the label waits in it after the run.
    int reader = -1;
    // Opening a pipe for writing waits until it has a reader, so this end must be open before the
    // run. O_NONBLOCK lets the open return although no writer exists yet, and keeps the later read
    // from hanging. Nothing reads during the run, so the label has to fit in the pipe's buffer.
    if (IsKind(target, S_IFIFO)) reader = ::open(target.c_str(), O_RDONLY | O_NONBLOCK);
    const auto before = Fingerprints(folder.Dir(), c.target.changed);

    std::vector<std::string> args;
    std::string keys;
    // The label command works in the run folder, where its inputs are. The other two are pointed
    // at the separate work folder, so their work files cause no differences in the comparison.
    switch (c.command) {
        case Command::kLabel: args = {"label", "-C", folder.Dir()}; break;
        case Command::kBatch:
            args = {"batch", folder.File("catalog.csv"), "--work", folder.Work(), "-j", "1"};
            break;
        case Command::kSource:
            args = {folder.File("games.img"), "-C", folder.Work()};
            keys = kKeys;
            break;
    }
    // Each element is spelled as a std::string because the braced list needs a single type and
    // `target` is one already.
    for (const std::string& option :
         {std::string("-o"), target, std::string("--format"), std::string("text")})
        args.push_back(option);
    args.insert(args.end(), extra.begin(), extra.end());
    const tavello::testing::CapturedRun captured =
        RunProgram(TVL_EXECUTABLE, args, folder.Dir(), keys, 60);
    // The exit code means nothing after a signal, so -1 takes its place.
    const Outcome run{captured.exit.signaled ? -1 : captured.exit.code, captured.out, captured.err};

    c.target.check(folder, run);
    if (reader >= 0) {
        std::string got;
        char buffer[4096];
        // Ends at 0, when the pipe is empty and its writers have closed it, or at -1 on an error,
        // such as an empty pipe that still has a writer. Neither blocks.
        for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<std::size_t>(n));
        ::close(reader);
        EXPECT_NE(got.find(kLabelText), std::string::npos) << got;
    }
    // Covers everything in the folder except the entries the row lists as changed.
    EXPECT_EQ(Fingerprints(folder.Dir(), c.target.changed), before);
    // No temporary file is left beside the target, whatever the outcome.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.Dir())) {
        const std::string name = entry.path().filename().string();
        // Names that were there before are accepted, such as the .l.txt.part link that one row
        // plants. A new dot name fails the comparison above too; this check prints which one it
        // is.
        EXPECT_FALSE(name.starts_with(".") && !before.contains(name)) << name;
    }
}

// The cases are listed before any test runs, so preparing folders and devices has to wait for
// `make` inside the test body.
INSTANTIATE_TEST_SUITE_P(Targets, OutputTargetTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<OutputCase>& param) {
                             // GoogleTest wants each name in the suite to be unique. Three
                             // commands share most rows, so the command goes in front of the row's
                             // description.
                             return tavello::testing::TestName(CommandName(param.param.command) +
                                                               " " + param.param.target.what);
                         });

// An image read through an archive is read from the archive's file: an output of either command
// that would replace that file, named as it is or through a link, is refused before anything
// runs and the folder stays as it was. A compressed or ImageDisk image is its own file.
// tvl run in the first of `folders` is refused with status 2, saying `words` before the reason,
// and every file of each folder is as it was.
void ExpectRefusedLeavingAsItWas(const std::vector<std::string>& args, const char* keys,
                                 const char* words, const std::vector<std::string>& folders) {
    // Holds one map for each folder, in the order of `folders`, so the same index finds the
    // matching prints after the run.
    std::vector<std::map<std::string, std::string>> before;
    // Nothing is exempt here, so even an output file newly created under a harmless name such as
    // l.pdf counts as a change.
    for (const std::string& folder : folders) before.push_back(Fingerprints(folder, {}));
    const tavello::testing::CapturedRun run =
        RunProgram(TVL_EXECUTABLE, args, folders.front(), keys, 60);
    // A refusal is exactly 2, unlike the status 1 of a write that fails after the run has begun.
    EXPECT_EQ(run.exit.code, 2) << run.err;
    // The words must stand directly before the reason, so the message has to name both the output
    // and the input it clashes with, not merely refuse.
    EXPECT_NE(run.err.find(std::string(words) + ": an output never replaces what is read"),
              std::string::npos)
        << run.err;
    for (std::size_t i = 0; i < folders.size(); ++i)
        EXPECT_EQ(Fingerprints(folders[i], {}), before[i]) << folders[i];
}

TEST(ArchiveInputs, NoOutputReplacesTheFileAnImageIsReadFrom) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* keys;   // for tavello, when the command is tvl SOURCE
        const char* words;  // the refusal, before ": an output never replaces what is read"
    } cases[] = {
        {"the report",
         {"batch", "c.csv", "-o", "l.pdf", "--report", "set.zip"},
         "",
         "the report set.zip is the archive holding the image set.zip/two.img of line 2"},
        {"the labels",
         {"batch", "c.csv", "-o", "set.zip", "--format", "pdf"},
         "",
         "the labels set.zip is the archive holding the image set.zip/two.img of line 2"},
        {"the labels through a link to the archive",
         {"batch", "c.csv", "-o", "link.zip", "--format", "pdf"},
         "",
         "the labels link.zip is the archive holding the image set.zip/two.img of line 2"},
        {"the archive a row names through a link",
         {"batch", "linked.csv", "-o", "set.zip", "--format", "pdf"},
         "",
         "the labels set.zip is the archive holding the image link.zip/two.img of line 2"},
        {"the work folder",
         {"batch", "c.csv", "-o", "l.pdf", "--work", "set.zip"},
         "",
         "the work folder set.zip is the archive holding the image set.zip/two.img of line 2"},
        {"the label of tvl SOURCE",
         {"set.zip/two.img", "-o", "set.zip", "--format", "pdf"},
         "xT\rn\r",
         "the label set.zip is the archive holding the diskette set.zip/two.img"},
        {"an archive of the folder a batch walks",
         {"batch", "col", "-o", "col/set.zip", "--format", "pdf"},
         "",
         "the labels col/set.zip is the archive holding the image col/set.zip/two.img of line 2"},
        {"a compressed image",
         {"batch", "gz.csv", "-o", "two.img.gz", "--format", "pdf"},
         "",
         "the labels two.img.gz is the image two.img.gz of line 2"},
        {"an ImageDisk image",
         {"two.imd", "-o", "two.imd", "--format", "pdf"},
         "xT\rn\r",
         "two.imd is both the label and the diskette"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchFolder scratch;
        const std::string dir = scratch.File("in");
        fs::create_directories(dir + "/col");
        tavello::testing::MakeDiskette(dir + "/two.img", 360, {DisketteFile("ZORK.COM", 700)});
        // The commands are chained so that the first failure shows in the status. The copy in col
        // gives the folder walk an archive to find, link.zip is a second name for set.zip, and
        // gzip -k keeps two.img for the conversion that follows.
        const ShellResult made =
            RunShell("cd " + Quote(dir) +
                     " && zip -q set.zip two.img && cp set.zip col/ && ln -s set.zip link.zip && "
                     "gzip -k two.img && dsktrans -otype imd two.img two.imd >/dev/null 2>&1");
        ASSERT_EQ(made.status, 0) << made.err;
        WriteBytes(dir + "/c.csv", "image,name,master\nset.zip/two.img,Two,n\n");
        // Here the row goes through the link and the output names the real file, the reverse of
        // the case whose output is link.zip.
        WriteBytes(dir + "/linked.csv", "image,name,master\nlink.zip/two.img,Two,n\n");
        WriteBytes(dir + "/gz.csv", "image,name,master\ntwo.img.gz,Two,n\n");
        // The subfolder is passed as well because Fingerprints does not descend, and one case aims
        // its output at the archive inside it.
        ExpectRefusedLeavingAsItWas(c.args, c.keys, c.words, {dir, dir + "/col"});
    }
}

// The directory stage and tavello write their work files where they run: a diskette image that
// bears one of those names there is an input, never overwritten by its own name list.
TEST(WorkFileInputs, ADisketteNamedAsAWorkFileIsNeverWrittenOver) {
    const struct {
        const char* what;
        const char* image;  // the diskette's file in the folder
        std::vector<std::string> args;
        const char* keys;
        const char* words;  // the refusal, before ": an output never replaces what is read"
    } cases[] = {
        {"tvl dir of TEMPLIB.ZQW",
         "TEMPLIB.ZQW",
         {"dir", "TEMPLIB.ZQW"},
         "",
         "the work file ./TEMPLIB.ZQW is the diskette TEMPLIB.ZQW"},
        {"tvl dir of a work file's name in small letters",
         "tempstat.zqw",
         {"dir", "tempstat.zqw"},
         "",
         "the work file ./tempstat.zqw is the diskette tempstat.zqw"},
        {"tvl dir -C naming the image's folder",
         "DISKLTR.ZQW",
         {"dir", "DISKLTR.ZQW", "-C", "../in"},
         "",
         "the work file ../in/DISKLTR.ZQW is the diskette DISKLTR.ZQW"},
        {"tvl SOURCE of the file tavello writes the label record to",
         "NAMEDISK.ZQW",
         {"NAMEDISK.ZQW", "-o", "l.pdf"},
         "xN\rn\r",
         "the work file ./NAMEDISK.ZQW is the diskette NAMEDISK.ZQW"},
        {"tvl SOURCE through an archive named as a work file",
         "TEMPFILE.ZQW",
         {"TEMPFILE.ZQW/two.img", "-o", "l.pdf"},
         "xA\rn\r",
         "the work file ./TEMPFILE.ZQW is the archive holding the diskette TEMPFILE.ZQW/two.img"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchFolder scratch;
        // The folder must be called in: one row passes -C ../in, which leads back to this same
        // folder by another spelling.
        const std::string dir = scratch.File("in");
        fs::create_directories(dir);
        tavello::testing::MakeDiskette(dir + "/two.img", 360, {DisketteFile("ZORK.COM", 700)});
        // A slash in the first argument marks a member of an archive: TEMPFILE.ZQW/two.img gives
        // true, while dir and NAMEDISK.ZQW give false. A first argument that starts with .. counts
        // as a plain path in spite of its slash.
        const bool archive = std::string(c.args.front()).find('/') != std::string::npos &&
                             std::string(c.args.front()).rfind("..", 0) != 0;
        // Either way the folder ends up with a single file bearing the work file's name: an
        // archive holding two.img, or the image itself renamed. zip keeps the name as given
        // because it already has an extension.
        const ShellResult made =
            RunShell("cd " + Quote(dir) + " && " +
                     (archive ? "zip -q " + Quote(c.image) + " two.img && rm two.img"
                              : "mv two.img " + Quote(c.image)));
        ASSERT_EQ(made.status, 0) << made.err;
        // With one file in the folder before the run, the comparison also fails if any other work
        // file has been left beside it.
        ExpectRefusedLeavingAsItWas(c.args, c.keys, c.words, {dir});
    }
}

}  // namespace
}  // namespace tvl
