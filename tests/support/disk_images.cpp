/*
 * Builds FAT diskette images and reads them back by composing mtools command lines as text and
 * running them through the shell. Each of those commands passes through RunShell, which first sets
 * the environment mtools needs, then returns the exit status and the two output streams apart. The
 * making functions go through Check, so a failing command fails the test. The reading functions
 * pick names and numbers out of the printed text by column or by field name, turning mtools' UTF-8
 * into code page 437 where characters matter.
 */
#include "support/disk_images.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "dos/cp437.hpp"
#include "dos/dos_disk.hpp"

namespace tavello::testing {

namespace fs = std::filesystem;

namespace {

// mtools reads its settings from MTOOLSRC: short names in code page 437, as the PC has them.
// One file per test process, as ctest runs them side by side.
void UseMtoolsSettings() {
    static std::once_flag once;
    static std::string rc;
    std::call_once(once, [] {
        rc = (fs::path(::testing::TempDir()) / ("tavello-mtoolsrc-" + std::to_string(::getpid())))
                 .string();
        WriteBytes(rc, "default_codepage=437\nmtools_skip_check=1\n");
        ::setenv("MTOOLSRC", rc.c_str(), 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        // The handler is registered after rc is constructed, so at exit it runs before rc is
        // destroyed and can still use the path.
        std::atexit([] { ::unlink(rc.c_str()); });
    });
}

// Decodes UTF-8 as mtools prints it into PC characters ('?' for those the set lacks).
std::u32string Utf32(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes follow, and the mask shrinks with that count to leave
        // only its payload bits. C3 A9 gives extra 1 and mask 1F, so 3, then 3 << 6 | 29 hex = E9,
        // which is é. A stray continuation byte counts as a character of its own, and a sequence
        // cut short by the end of the text yields what was gathered so far.
        const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        char32_t code = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < text.size(); ++k)
            code = (code << 6) |
                   (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
        out += code;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string PcText(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) {
        // One byte comes out for each character, mapped or not, so column positions found in the
        // decoded line hold in the result too.
        const auto pc = dos::UnicodeToCp437(c);
        out += pc ? static_cast<char>(*pc) : '?';
    }
    return out;
}

std::string Trim(std::string text) {
    // For text of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so everything
    // is erased. The min on the next line then keeps npos from being used as a count on the empty
    // string.
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, std::min(text.size(), text.find_first_not_of(' ')));
    return text;
}

// ASSERT_EQ returns from this function only: the test is marked failed, but the caller goes on
// with its next command.
void Check(const std::string& command) {
    const ShellResult r = RunShell(command);
    ASSERT_EQ(r.status, 0) << command << "\n" << r.out << r.err;
}

}  // namespace

ScratchFolder::ScratchFolder() {
    // mkdtemp writes the chosen name over the X's in place, so it needs this writable string,
    // which afterwards is the folder's path. gtest's ASSERT macros cannot be used in a
    // constructor, hence ADD_FAILURE.
    std::string pattern = (fs::path(::testing::TempDir()) / "tvl-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ignored);
}

std::string ScratchFolder::Read(std::string_view name) const { return ReadBytes(File(name)); }

void ScratchFolder::Put(std::string_view name, std::string_view bytes) const {
    WriteBytes(File(name), bytes);
}

bool ScratchFolder::Has(std::string_view name) const { return fs::exists(File(name)); }

std::vector<std::string> ScratchFolder::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
        names.push_back(entry.path().filename());
    // A directory iterator promises no order, so sorting is what lets tests compare the list
    // directly.
    std::sort(names.begin(), names.end());
    return names;
}

SampleFolder::SampleFolder() {
    // The base class has already made the folder, so File() is usable here. copy_file throws when
    // a source is missing, and the base destructor then still removes the folder.
    for (const char* name : {"DISKLTR.ZQW", "TEMPLIB.ZQW", "TEMPSTAT.ZQW"})
        fs::copy_file(fs::path(TAVELLO_SOURCE_DIR) / "examples/sample" / name, File(name));
}

ShellResult RunShell(const std::string& command) {
    UseMtoolsSettings();
    // popen gives one pipe, which carries standard output, so standard error goes to a file of its
    // own. mkstemp creates that file under a unique name, and only the name is needed from then
    // on.
    char err_path[] = "/tmp/tvl-test-stderr-XXXXXX";
    const int err_fd = ::mkstemp(err_path);
    if (err_fd >= 0) ::close(err_fd);
    ShellResult result;
    FILE* pipe = ::popen((command + " 2>" + Quote(err_path)).c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
    // pclose waits for the shell, so the pipe is read to its end first; otherwise a command with
    // much output could block or be cut off.
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = ReadBytes(err_path);
    ::unlink(err_path);
    return result;
}

CapturedRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                       const std::string& folder, std::string_view input, double timeout_seconds) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCaptured(argv, folder, input, timeout_seconds);
}

std::string Quote(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the quoted part is closed, an
            // escaped quote added and a new part opened: it's becomes 'it'\''s'. Empty text
            // becomes '', which still counts as an argument.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    // When the file cannot be opened nothing is inserted, and the result is an empty string, the
    // same as for an empty file.
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void PutFiles(const std::string& image, const std::vector<DisketteFile>& files) {
    const ScratchFolder host;
    // Runs of plain files go in one mcopy each, so that a full root directory stays quick.
    std::string batch;
    const auto flush = [&] {
        if (batch.empty()) return;
        // The command changes folder first so that the files can be named without a path. A
        // relative image path would be looked up in the scratch folder, so callers pass an
        // absolute one.
        Check("cd " + Quote(host.path()) + " && mcopy -i " + Quote(image) + batch + " ::");
        batch.clear();
    };
    for (const DisketteFile& file : files) {
        if (file.folder) {
            // Files still waiting go on first, so that directory entries keep the caller's order:
            // A, B, folder D, C runs mcopy A B, then mmd D, then mcopy C.
            flush();
            Check("mmd -i " + Quote(image) + " " + Quote("::" + file.name));
        } else {
            WriteBytes(host.File(file.name), std::string(file.size, 'x'));
            batch += " " + Quote(file.name);
        }
        if (!file.attributes.empty()) {
            // mattrib can only change a file that is already on the image, so the batch holding
            // this one is copied first.
            flush();
            Check("mattrib -i " + Quote(image) + " " + file.attributes + " " +
                  Quote("::" + file.name));
        }
    }
    // Copies the files gathered since the last folder or attribute change.
    flush();
}

void MakeDiskette(const std::string& image, int kilobytes, const std::vector<DisketteFile>& files,
                  const std::string& label) {
    std::error_code ignored;
    fs::remove(image, ignored);
    Check("mformat -C -f " + std::to_string(kilobytes) + " -i " + Quote(image) + " ::");
    // The label is set before any files are copied, so its root-directory entry is made ahead of
    // theirs.
    if (!label.empty()) Check("mlabel -i " + Quote(image) + " " + Quote("::" + label));
    PutFiles(image, files);
}

void MakeTreeDiskette(const std::string& image, int kilobytes) {
    const ScratchFolder host;
    const std::string t = Quote(host.File("t"));
    // FULL gets 6 files named by size and 144 numbered ones, 150 in all. The touch commands come
    // last because writing to a file would reset its date. Their seconds are all even, as FAT
    // stores times in steps of two seconds.
    std::string script =
        "set -e; mkdir -p " + t + " && cd " + t +
        " && mkdir -p GAMES/ARCADE/CLASSIC/OLD/OLDER/OLDEST/LAST/END EMPTY "
        "'Long Folder Name' FULL 'docs and notes' SYS"
        " && head -c 5000 /dev/urandom > 'GAMES/ARCADE/CLASSIC/Pac Man.exe'"
        " && head -c 513 /dev/urandom > GAMES/ARCADE/CLASSIC/OLD/OLDER/OLDEST/LAST/"
        "END/DEEP.BIN"
        " && head -c 700 /dev/urandom > GAMES/SECRET.DAT"
        " && head -c 12000 /dev/urandom > 'docs and notes/read.me.first.txt'"
        " && echo lower > 'docs and notes/lower.txt'"
        " && head -c 100 /dev/urandom > SYS/IO.SYS && : > SYS/EMPTY.TXT"
        " && for s in 511 512 513 1023 1024 1025; do head -c $s /dev/urandom > "
        "FULL/S$s.BIN; done"
        " && for i in $(seq 1 144); do echo $i > FULL/F$i.TXT; done"
        " && touch -d '1991-06-15 13:45:30' GAMES/SECRET.DAT"
        " && touch -d '1986-01-02 03:04:06' 'docs and notes/read.me.first.txt'"
        " && touch -d '2003-12-31 23:59:58' SYS/IO.SYS";
    Check(script);
    std::error_code ignored;
    fs::remove(image, ignored);
    Check("mformat -C -f " + std::to_string(kilobytes) + " -v TREE -i " + Quote(image) + " ::");
    Check("cd " + t + " && mcopy -s -m -i " + Quote(image) + " * ::");
    // The attributes are set on the image itself, after the copy, because the host files have no
    // hidden or system flags to carry over.
    Check("mattrib -i " + Quote(image) + " +h ::/GAMES/SECRET.DAT && mattrib -i " + Quote(image) +
          " +s +h +r ::/SYS/IO.SYS && mattrib -i " + Quote(image) + " +h ::/EMPTY");
}

std::vector<std::string> MdirPaths(const std::string& image) {
    const ShellResult dir = RunShell("mdir -/ -a -b -i " + Quote(image) + " ::");
    EXPECT_EQ(dir.status, 0) << dir.err;
    std::vector<std::string> paths;
    std::istringstream lines(dir.out);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("::/")) paths.push_back(line.substr(3));
    return paths;
}

MtoolsView Mtools(const std::string& image) {
    MtoolsView view;
    const ShellResult dir = RunShell("mdir -a -i " + Quote(image) + " ::");
    EXPECT_EQ(dir.status, 0) << dir.err;
    std::istringstream lines(dir.out);
    for (std::string line; std::getline(lines, line);) {
        // Columns are counted in characters, while a letter outside ASCII takes several bytes in
        // UTF-8, so the line is decoded before positions are tested.
        const std::u32string wide = Utf32(line);
        if (line.find("bytes free") != std::string::npos) {
            // The number is printed in groups parted by blanks, so all digits of the line are
            // joined: "1 457 664 bytes free" gives 1457664.
            std::string digits;
            for (const char c : line)
                if (c >= '0' && c <= '9') digits += c;
            view.bytes_free = std::stoull(digits);
            continue;
        }
        // Entry lines: name in columns 1-8, a blank, the extension in 10-12, then a blank.
        if (wide.size() < 13 || wide[0] == U' ' || wide[8] != U' ' || wide[12] != U' ' ||
            line.starts_with("Directory for") || line.starts_with("No files"))
            continue;
        std::string base = Trim(PcText(wide.substr(0, 8)));
        std::string ext = Trim(PcText(wide.substr(9, 3)));
        // A name without an extension gets no dot. "README   TXT " gives README and TXT, joined as
        // README.TXT.
        std::string name = ext.empty() ? base : base + "." + ext;
        // mdir shows short names in small letters when their case flags say so; they are
        // stored in capitals.
        view.names.push_back(dos::DosName(name));
    }
    const ShellResult info = RunShell("minfo -i " + Quote(image) + " ::");
    EXPECT_EQ(info.status, 0) << info.err;
    std::istringstream info_lines(info.out);
    for (std::string line; std::getline(info_lines, line);) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = Trim(line.substr(colon + 1));
        // Keeps the part before the first blank, so "512 bytes" is stored as "512"; a value
        // without a blank stays whole. If a field name occurs twice, the later line wins.
        value = value.substr(0, value.find(' '));
        view.boot[line.substr(0, colon)] = value;
    }
    return view;
}

std::uint64_t MtoolsView::UnitBytes() const {
    // Bytes per sector times sectors per cluster, such as 512 * 2 = 1024. at() throws when minfo
    // printed no such field.
    return std::stoull(boot.at("sector size")) * std::stoull(boot.at("cluster size"));
}

std::uint64_t MtoolsView::TotalUnits() const {
    const std::uint64_t bps = std::stoull(boot.at("sector size"));
    std::uint64_t total = std::stoull(boot.at("small size"));
    // The boot sector's 16-bit sector count is zero when the size is held in the 32-bit field
    // instead.
    if (total == 0) total = std::stoull(boot.at("big size"));
    // Directory slots take 32 bytes each, rounded up to whole sectors: 224 slots are 7168 bytes,
    // or 14 sectors of 512.
    const std::uint64_t root =
        (std::stoull(boot.at("max available root directory slots")) * 32 + bps - 1) / bps;
    const std::uint64_t data =
        std::stoull(boot.at("reserved (boot) sectors")) +
        std::stoull(boot.at("fats")) * std::stoull(boot.at("sectors per fat")) + root;
    // With 2880 sectors, 1 reserved, 2 FATs of 9 and a root of 14, 33 sectors are not for files,
    // leaving 2847 units of one sector. Sectors too few to fill a last cluster are dropped by the
    // division.
    return (total - data) / std::stoull(boot.at("cluster size"));
}

std::vector<std::string> HiddenOrSystemNames(const std::string& image) {
    std::vector<std::string> names;
    // The quotes keep the shell from expanding the pattern, which mtools matches against the
    // image's root directory.
    const ShellResult r = RunShell("mattrib -i " + Quote(image) + " '::*'");
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("::/");
        if (at == std::string::npos || at < 6) continue;
        // Only the text before the path is searched, so an H or S in the file's own name does not
        // count as an attribute.
        const std::string flags = line.substr(0, at);
        if (flags.find('H') == std::string::npos && flags.find('S') == std::string::npos) continue;
        names.push_back(PcText(Utf32(line.substr(at + 3))));
    }
    return names;
}

}  // namespace tavello::testing
