// Diskette images for tests, made and read back by the field's own tools (mtools, dosfstools)
// in a scratch folder. mtools runs with code page 437 for short names and prints UTF-8.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/captured_run.hpp"
#include "support/text.hpp"

namespace tavello::testing {

// A fresh folder under the test's temporary folder, removed with its contents at the end.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

    // The bytes of a file in the folder; empty when there is none.
    std::string Read(std::string_view name) const;
    void Put(std::string_view name, std::string_view bytes) const;
    bool Has(std::string_view name) const;
    // The names of the folder's entries, sorted, hidden ones included.
    std::vector<std::string> Entries() const;

  private:
    std::string path_;
};

// A scratch folder holding the sample diskette's work files (DISKLTR.ZQW, TEMPLIB.ZQW and
// TEMPSTAT.ZQW), as the directory program leaves them for tavello.
class SampleFolder : public ScratchFolder {
  public:
    SampleFolder();
};

struct ShellResult {
    int status = -1;  // the exit status, or -1 when the shell did not end normally
    std::string out;  // standard output; standard error is kept apart
    std::string err;
};

// Runs a command line with /bin/sh in the mtools setting above.
ShellResult RunShell(const std::string& command);
// Runs `program` with `args` in `folder`, `input` piped to it, killed when still running after
// `timeout_seconds`.
CapturedRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                       const std::string& folder, std::string_view input = {},
                       double timeout_seconds = 60);
// The text quoted for the shell.
std::string Quote(std::string_view text);

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, std::string_view bytes);

// One root-directory entry to put on a diskette. Names are host names in UTF-8; mtools
// makes them short names in code page 437.
struct DisketteFile {
    DisketteFile(std::string name_, std::size_t size_ = 1, bool folder_ = false,
                 std::string attributes_ = {})
        : name(std::move(name_)),
          size(size_),
          folder(folder_),
          attributes(std::move(attributes_)) {}
    std::string name;
    std::size_t size = 1;    // bytes of content
    bool folder = false;     // made with mmd
    std::string attributes;  // for mattrib, e.g. "+h" or "+s +h"; empty for none
};

// Formats an image of `kilobytes` (160 ... 2880) with mformat and puts the entries on it in
// the order given; `label` is set with mlabel when not empty. Fails the test on an error.
void MakeDiskette(const std::string& image, int kilobytes, const std::vector<DisketteFile>& files,
                  const std::string& label = {});
// Copies the entries onto an image formatted by other means (mkfs.fat).
void PutFiles(const std::string& image, const std::vector<DisketteFile>& files);

// A diskette of `kilobytes` holding a tree made by mcopy -s -m from a folder: folders eight
// deep, long names (spaces, small letters, several dots, a name past 8.3), hidden and system
// files, an empty folder, a folder of 150 files over several clusters, files of random bytes
// and of every size around a cluster's, dated as the folder's files are.
void MakeTreeDiskette(const std::string& image, int kilobytes);

// The paths `mdir -/ -a -b` prints of an image, "::/" removed, folders ending in '/', in its
// order (each folder's entries in directory order, then its folders' entries).
std::vector<std::string> MdirPaths(const std::string& image);

// What mtools says of an image.
struct MtoolsView {
    std::vector<std::string> names;  // the short names of `mdir -a` (hidden and system ones
                                     // included), NAME.EXT in code page 437, in listed order
    std::uint64_t bytes_free = 0;    // mdir's "bytes free"
    // minfo's boot-sector fields: "sector size", "cluster size", "fats", "sectors per fat",
    // "reserved (boot) sectors", "max available root directory slots", "small size", "big
    // size", "media descriptor byte" (as minfo prints them, without units).
    std::map<std::string, std::string> boot;
    // Allocation units of the volume, from minfo's fields.
    std::uint64_t TotalUnits() const;
    std::uint64_t UnitBytes() const;
};
MtoolsView Mtools(const std::string& image);

// The names of `mattrib` that carry the hidden or system attribute, NAME.EXT in code page 437.
std::vector<std::string> HiddenOrSystemNames(const std::string& image);

}  // namespace tavello::testing
