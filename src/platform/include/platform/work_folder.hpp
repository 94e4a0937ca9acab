// The folder a stage keeps its work files in, opened once for the stage: its files are reached
// through the folder's descriptor, its entries are listed at most once (not at all when the
// caller has just made it) and kept up to date with the stage's own changes. A stage is one
// run over the folder (a directory stage, a run of tavello, a reading of the label record):
// a name another program adds meanwhile is not seen, though what stands under a known name is
// looked at anew each time.
#pragma once

#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/output_file.hpp"

namespace platform {

// An entry of the folder under a DOS name, as it was looked at (links not followed).
struct DosEntry {
    std::string name;                    // its spelling in the folder
    bool folder = false;                 // a folder stands there
    std::optional<KeptAttributes> file;  // a regular file, with its owner, group and mode
};

class WorkFolder {
  public:
    enum class Contents {
        kAsFound,    // listed when a name is first looked for
        kMadeEmpty,  // made by the caller just now: nothing to list
    };
    explicit WorkFolder(std::string path, Contents contents = Contents::kAsFound);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::string& path() const { return path_; }

    // Opens the folder, the first time; 0 or the errno. The calls below open it first.
    int Open();
    // Lists the folder, the first time; 0 or the errno of opening or reading it.
    int List();

    // The entries that are `dos_name` in some case, the exact upper-case spelling first, then
    // the others in the folder's order. When the folder cannot be listed, the upper-case
    // spelling alone, if it is there.
    std::vector<DosEntry> Find(std::string_view dos_name);

    // The work file `dos_name` opened for reading: its upper-case spelling, and only when that
    // is not there another. A descriptor, or -1 with errno set (ENOENT when there is none).
    int OpenToRead(std::string_view dos_name);

    // Removes the entry `name`; 0, or the errno (an entry already gone is no failure).
    int Remove(const std::string& name);

    // Whether this user may replace the file (MayReplace, the user asked once a stage).
    bool MayReplace(const KeptAttributes& file);

    // Starts `file` as the new entry `name` (see AtomicFile::OpenIn, and OpenNewIn in a folder
    // made empty); 0 or the errno.
    int Create(AtomicFile& file, const std::string& name,
               const std::optional<KeptAttributes>& kept);
    // Renames `file` into place (AtomicFile::Commit); the listing then holds its name.
    int Commit(AtomicFile& file);

    // For a caller that runs stage after stage over a folder it has just made (a row of a
    // batch): the files written through this folder are kept, and a later stage reads them
    // from memory, as they were written, not from the files again.
    void KeepWrittenFiles() { keep_written_ = true; }
    bool keeps_written() const { return keep_written_; }
    // After a Commit: the bytes of the file now under `name`, when they are kept.
    void Wrote(const std::string& name, std::string bytes);
    // The kept bytes of the file under `dos_name`, upper-case spelling, or null.
    const std::string* Written(std::string_view dos_name) const;

  private:
    struct Listed {
        std::string name;
        std::string dos_name;  // the name in capitals, as DOS sees it
    };
    std::optional<DosEntry> LookAt(const std::string& name);

    std::string path_;
    bool made_empty_ = false;
    int fd_ = -1;
    bool listed_ = false;
    int list_error_ = 0;
    std::vector<Listed> entries_;
    std::optional<unsigned> effective_uid_;
    bool keep_written_ = false;
    // Name and bytes; a list, so that a file being read stays where it is while others come.
    std::list<std::pair<std::string, std::string>> written_;
};

}  // namespace platform
