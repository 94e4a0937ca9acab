/*
 * Reads the JSON report of a batch and hands its diskettes to a callback one at a time, so the
 * whole list is never held as objects. ReadReport loads the file and walks the top level,
 * ReadDiskette builds one diskette, and Entry one line of its tree. simdjson reads on demand,
 * moving forward through the text, so values are taken in the order they stand. The helpers do not
 * check for errors: a value of the wrong type throws, and ReadReport turns that into a failure.
 */
#include "index/report_reader.hpp"

#include <simdjson.h>

#include <cerrno>
#include <string_view>

namespace tvl::index {

namespace {

namespace json = simdjson::ondemand;

// Null becomes an empty text, which the page leaves out. The string is copied because simdjson's
// view points into the parser's own memory and does not outlast it.
std::string Text(json::value value) {
    if (value.is_null()) return {};
    return std::string(std::string_view(value.get_string()));
}

// Null becomes 0. A negative number, a fraction or a number in quotes throws, which ends the
// reading of the report.
std::uint64_t Number(json::value value) {
    if (value.is_null()) return 0;
    return value.get_uint64();
}

// Keys may come in any order and unknown ones are skipped; a missing key leaves the field's
// default. The path is therefore made up only after the loop, when both name and folder are known:
// a folder DOS without a path gets "DOS/". The slash matters, as AppendTree takes every following
// path that starts with "DOS/" to lie inside it.
TreeEntry Entry(json::object object) {
    TreeEntry entry;
    for (json::field field : object) {
        const std::string_view key = field.unescaped_key();
        if (key == "path")
            entry.path = Text(field.value());
        else if (key == "name")
            entry.name = Text(field.value());
        else if (key == "long_name")
            entry.long_name = Text(field.value());
        else if (key == "folder")
            entry.folder = field.value().get_bool();
        else if (key == "size")
            entry.size = Number(field.value());
        else if (key == "date")
            entry.date = Text(field.value());
        else if (key == "time")
            entry.time = Text(field.value());
        else if (key == "attributes")
            entry.attributes = Text(field.value());
    }
    // An entry of `tvl dir --json` has a name and no path.
    if (entry.path.empty()) entry.path = entry.name + (entry.folder ? "/" : "");
    return entry;
}

// One diskette: only what a search shows is kept; every other value is passed over unread.
Diskette ReadDiskette(json::object object) {
    Diskette diskette;
    // Kept apart until the whole object is read, since file_names may come before or after
    // entries.
    std::vector<TreeEntry> names;
    // Tells a tree that is empty from one that is absent: with "entries": [] the diskette stays
    // without files even if file_names lists some, while null or no key at all lets those names
    // stand in.
    bool has_entries = false;
    for (json::field field : object) {
        const std::string_view key = field.unescaped_key();
        if (key == "image") {
            diskette.image = Text(field.value());
        } else if (key == "name") {
            diskette.name = Text(field.value());
        } else if (key == "entries") {
            // null for an image or a tree that could not be read: the root's names stand in.
            json::value entries = field.value();
            if (entries.is_null()) continue;
            has_entries = true;
            for (json::value entry : entries.get_array())
                diskette.entries.push_back(Entry(entry.get_object()));
        } else if (key == "file_names") {
            for (json::value name : field.value().get_array()) {
                TreeEntry entry;
                entry.name = Text(name);
                // A bare name is its own path, without a slash, so it is shown as a file at the
                // top level.
                entry.path = entry.name;
                names.push_back(std::move(entry));
            }
        }
    }
    // A report without the tree has the root's names alone.
    if (!has_entries) diskette.entries = std::move(names);
    return diskette;
}

}  // namespace

// Calls back as soon as a diskette has been read. Bad content further on still returns a failure,
// but the diskettes before it have been handed over by then, so a caller must not take a call as
// proof that the report is whole.
Status ReadReport(const std::string& path, const std::function<void(const Diskette&)>& each) {
    simdjson::padded_string bytes;
    if (const simdjson::error_code error = simdjson::padded_string::load(path).get(bytes)) {
        // errno is read straight after the load, before another call can change it, to tell a
        // missing file from one that cannot be read.
        if (error == simdjson::IO_ERROR && errno == ENOENT)
            return Failure{FailureKind::kMissing, "no such file"};
        return Failure{FailureKind::kUnreadable, simdjson::error_message(error)};
    }
    // Set by the key, not by its contents: a report with an empty "diskettes" list succeeds
    // without one callback, while a JSON object without the key fails below.
    bool any = false;
    try {
        // The document reads from both the parser and the bytes, so both are declared before it
        // and outlive it.
        json::parser parser;
        json::document document = parser.iterate(bytes);
        for (json::field field : document.get_object()) {
            // Other top-level fields are passed over without being turned into values.
            if (field.unescaped_key() != std::string_view("diskettes")) continue;
            any = true;
            for (json::value diskette : field.value().get_array())
                each(ReadDiskette(diskette.get_object()));
        }
    } catch (const simdjson::simdjson_error& error) {
        // Covers broken JSON as well as values of an unexpected type. Only simdjson's own errors
        // are caught; another exception thrown by the callback goes on to the caller.
        return Failure{FailureKind::kBadContent,
                       std::string("not a report of tvl batch: ") + error.what()};
    }
    if (!any)
        return Failure{FailureKind::kBadContent,
                       "not a report of tvl batch: it holds no \"diskettes\""};
    return Done();
}

}  // namespace tvl::index
