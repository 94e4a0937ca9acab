// `tvl find PATTERN SOURCE...`: which diskette holds a file. Every file and folder of every
// diskette whose name matches (index/name_pattern.hpp) is listed, "IMAGE: PATH SIZE DATE", from
// the JSON report of a batch (read as a stream) or from what a batch takes, read directly: a
// diskette image, a folder or an archive of them, a catalogue (.csv).
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "index/diskette.hpp"

namespace tvl::find {

struct FindOptions {
    std::string pattern;
    std::vector<std::string> sources;
    bool json = false;
};

// One match: the diskette's image and the entry.
struct Match {
    std::string image;
    index::TreeEntry entry;
};

// "IMAGE: PATH SIZE DATE" ("games.img: GAMES/ <DIR> 1987-03-01" for a folder); "IMAGE: PATH"
// for an entry of a report that gives names alone. Names are shown safe for the terminal.
std::string MatchLine(const Match& match);

// The matches as a JSON list, each {"image", "path", "name", "long_name", "folder", "size",
// "date", "time"}.
std::string MatchesJson(const std::vector<Match>& matches);

// Runs the command; returns its status: 0 when something matched, 1 when nothing did, 2 when a
// source could not be read (its message on standard error; the other sources are still read).
int RunFind(const FindOptions& options);

void AddFindCommand(CLI::App& app, int& status);

}  // namespace tvl::find
