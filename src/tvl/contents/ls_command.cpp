/*
 * Prints the tree of a diskette's volume as an aligned text listing or as JSON. RunLs opens the
 * volume, passes the contents to ListingText or ListingJson, and then names each place where the
 * tree was cut in a message of its own, apart from the listing. The two formatting functions build
 * strings and print nothing.
 */
#include "contents/ls_command.hpp"

#include <cstdio>
#include <memory>

#include "directory/dir_json.hpp"
#include "dos/cp437.hpp"
#include "shared/messages.hpp"
#include "shared/shown_text.hpp"

namespace tvl::contents {

namespace {

// Right-aligned in ten places. The largest 32-bit size, 4294967295, has ten digits, so the columns
// after it stay in line, and the buffer holds either form with room to spare.
std::string SizeColumn(const fat::TreeEntry& e) {
    char text[32];
    if (e.folder)
        std::snprintf(text, sizeof text, "%10s", "<DIR>");
    else
        std::snprintf(text, sizeof text, "%10u", e.size);
    return text;
}

std::string LabelText(const VolumeContents& contents) {
    if (contents.listing.volume_label.empty()) return "No volume label";
    // The label is held as code page 437 bytes and has to be converted for UTF-8 output.
    return "Volume label: " + dos::Cp437GlyphsToUtf8(contents.listing.volume_label);
}

struct LsArguments {
    std::string source;
    bool json = false;
};

int RunLs(const LsArguments& args) {
    const auto complain = [&](const std::string& text) {
        WriteMessage("tvl ls", args.source + ": " + text);
    };
    const Result<VolumeContents> contents = OpenVolume(args.source);
    if (!contents) {
        complain(contents.message());
        return 1;
    }
    const bool written = WriteResult(
        "tvl ls", args.json ? ListingJson(args.source, *contents) : ListingText(*contents));
    for (const fat::TreeCut& cut : contents->tree.cuts) complain(fat::DescribeCut(cut));
    // The listing up to any cut has been printed by now, but a cut or a failed write still gives
    // 1.
    return written && contents->tree.cuts.empty() ? 0 : 1;
}

}  // namespace

std::string ListingText(const VolumeContents& contents) {
    std::string text = LabelText(contents) + "\n";
    std::size_t files = 0;
    std::size_t folders = 0;
    // 64 bits wide, so that adding up many 32-bit sizes does not wrap.
    std::uint64_t bytes = 0;
    for (const fat::TreeEntry& e : contents.tree.entries) {
        text += fat::AttributeColumn(e.attributes, fat::kFileAttributes) + " " + SizeColumn(e) +
                "  " + directory::DosDateText(e.date) + " " + directory::DosTimeText(e.time) +
                "  " + ShownText(e.path) + "\n";
        if (e.folder) {
            ++folders;
        } else {
            ++files;
            // Folders add nothing to the sum: files of 100 and 250 bytes in two folders end as "2
            // files in 2 folders, 350 bytes".
            bytes += e.size;
        }
    }
    text += Counted(files, "file") + " in " + Counted(folders, "folder") + ", " +
            std::to_string(bytes) + " bytes\n";
    return text;
}

std::string ListingJson(std::string_view source, const VolumeContents& contents) {
    const image::DirListing& listing = contents.listing;
    // The ordered type prints the members in the order given here. `report_format` is preferred,
    // and `format` stands in when it is empty.
    const nlohmann::ordered_json volume = {
        {"source", std::string(source)},
        {"format", listing.report_format.empty() ? listing.format : listing.report_format},
        {"label", dos::Cp437GlyphsToUtf8(listing.volume_label)},
        {"entries", EntriesJson(contents.tree)}};
    return volume.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

void AddLsCommand(CLI::App& app, int& status) {
    auto args = std::make_shared<LsArguments>();
    CLI::App* ls = app.add_subcommand(
        "ls",
        "List every folder and file of a diskette, depth first, with its attributes, "
        "size, date and time");
    ls->footer(
        "SOURCE is what tvl dir reads, but for a mounted folder. Long names are shown where the "
        "diskette has them; hidden and system files are listed with their attributes. A folder "
        "whose chain goes wrong is listed up to there and named on standard error, and the "
        "status is then 1.");
    ls->add_option("SOURCE", args->source, "Diskette image or block device")->required();
    ls->add_flag("--json", args->json,
                 "Print the volume and every entry (path, name, long name, size, date, time, "
                 "attributes) as JSON");
    // The arguments are shared with this callback because it runs during parsing, when the
    // function's own pointer is gone; `status` must still exist then.
    ls->callback([args, &status] { status = RunLs(*args); });
}

}  // namespace tvl::contents
