// One diskette as the index shows it and `tvl find` searches it: what the batch knows of it
// (its catalogue row, its label, its image) and every file and folder of its volume.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tvl::index {

// A file or folder of the volume, as `tvl ls --json` gives it. Texts are UTF-8.
struct TreeEntry {
    std::string path;       // from the root, as shown: "GAMES/ARCADE/PAC.EXE", folders end in '/'
    std::string name;       // the DOS 8.3 name
    std::string long_name;  // the long name, "" when there is none
    bool folder = false;
    std::uint64_t size = 0;
    std::string date;        // "YYYY-MM-DD"; "" when unknown
    std::string time;        // "HH:MM:SS"; "" when unknown
    std::string attributes;  // letters of R, H, S, A
};

// The name an entry is shown and searched by: the last part of its path, without a folder's '/'.
std::string ShownName(const TreeEntry& entry);

// One drawn label of the diskette: the picture's file, relative to the page, and its text.
struct LabelPicture {
    std::string file;  // "labels/0002-1.svg"
    std::string text;  // the label's lines in UTF-8, one a line
    int width = 0;     // the size the page gives the picture, in CSS pixels
    int height = 0;
};

struct Diskette {
    std::string image;  // the catalogue's image column, as written
    std::string name;   // UTF-8
    bool master = false;
    std::vector<std::string> comments;  // the lines it has, UTF-8
    std::string format;                 // "FAT12 360K IMD"
    std::optional<std::uint64_t> bytes;
    std::string sha1;
    std::optional<long long> damage;  // findings of the volume check; none when not checked
    std::string dat_game;             // "" without a DAT
    std::string dat_status;
    std::string status;  // "ok", or why the diskette has no label
    std::vector<TreeEntry> entries;
    std::vector<LabelPicture> labels;
};

}  // namespace tvl::index
