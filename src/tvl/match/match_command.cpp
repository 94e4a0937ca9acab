/*
 * Matches diskette images against DAT files, prints the outcome and, on request, writes a DAT of
 * what is missing. RunMatch reads the DATs first, as they decide which digests the images are
 * summed for, then gathers the images and feeds them one by one to a matcher. The games and totals
 * are taken from the matcher after the last image, and go with the images into one report that
 * serves both the printed text and the fixdat. An image that fails leaves status 1 and the match
 * goes on without it.
 */
#include "match/match_command.hpp"

#include <memory>

#include "dat/dat_files.hpp"
#include "dat/dat_writer.hpp"
#include "match/match_sources.hpp"
#include "platform/output_file.hpp"
#include "shared/messages.hpp"
#include "shared/outputs.hpp"

namespace tvl::match {

namespace {

void Complain(const std::string& text) { WriteMessage("tvl match", text); }

}  // namespace

int RunMatch(const MatchOptions& options) {
    // Refused before any file is read; 0 passes, as it stands for one per processor.
    if (options.jobs < 0) {
        Complain("-j " + std::to_string(options.jobs) + ": give 1 or more images at once");
        return 2;
    }
    const Result<std::vector<dat::Dat>> dats = dat::ReadDatFiles(options.dats);
    if (!dats) {
        Complain(dats.message());
        // kNotInstalled leaves 1, to tell it from a DAT that cannot be used; every other failure
        // leaves 2.
        return dats.kind() == FailureKind::kNotInstalled ? 1 : 2;
    }
    // Each image is summed for the digests these DATs match by, and no other.
    const image::DigestPlan digests = dat::DigestsNeeded(*dats);
    const SourceImages sources = CollectSourceImages(options.paths, digests, options.jobs);
    // The fixdat replaces no DAT, no image and no archive read.
    if (!options.fixdat.empty()) {
        // Done ahead of the matching, so a refused output ends the command before any report is
        // printed.
        if (const Status clear = CheckDatWrite("the fixdat", options.fixdat,
                                               MatchInputs(options.paths, sources, *dats));
            !clear) {
            Complain(clear.message());
            return 2;
        }
    }
    int status = TellProblems("tvl match", sources);
    // The matcher gathers state over the images it is given: an image can turn out a duplicate
    // only of one added before it, so the order of the images counts.
    dat::Matcher matcher(*dats);
    MatchReport report;
    ReadSummed(sources.images, digests, options.jobs,
               [&](std::size_t i, Result<image::DirListing> read) {
                   const std::string& path = sources.images[i].path;
                   if (!read) {
                       Complain(path + ": " + read.message());
                       status = 1;
                       return;
                   }
                   // Each Add goes with one entry in the report, and an image that failed gets
                   // neither, which keeps the matcher's count in step with report.images. If A is
                   // read, B fails and C repeats A, C stands at index 1 and its duplicate_of is 0.
                   report.images.push_back({path, matcher.Add(dat::SumsToMatch(*read))});
               });
    // Asked for only after ReadSummed has returned, when every image that could be read is in the
    // matcher.
    report.games = matcher.Games();
    report.totals = matcher.Totals();

    std::string out;
    if (options.json) {
        out = MatchJson(*dats, report, options.filter);
    } else {
        // The newline is added after ShownText, so that it is not treated as part of a name. The
        // JSON does not pass here, as its writer escapes control characters itself.
        for (const std::string& line : MatchLines(*dats, report, options.filter))
            out += ShownText(line) + "\n";
    }
    // The report is printed even when some images failed; if the printing itself fails, no fixdat
    // is written.
    if (!WriteResult("tvl match", out)) return 1;
    // A game whose image could not be read would be listed as missing, so a fixdat needs a run
    // without failures.
    if (!options.fixdat.empty() && status != 0) {
        Complain(PartialCollectionNotWritten("fixdat", options.fixdat));
        return status;
    }
    if (!options.fixdat.empty()) {
        // Built from all the games of the report: the filter narrows only what is printed.
        const std::string text = dat::LogiqxText(dat::Fixdat(*dats, report.games));
        if (const std::string problem = platform::WriteOutput(options.fixdat, text);
            !problem.empty()) {
            Complain(problem);
            return 1;
        }
    }
    return status;
}

// The options live in a shared pointer held by the callback, because CLI11 fills them in while
// parsing, after this function has returned.
void AddMatchCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<MatchOptions>();
    CLI::App* match = app.add_subcommand(
        "match", "Name each diskette image from DAT files, and list what is missing");
    match->footer(
        "A DAT is Logiqx XML, clrmamepro text or a software list; a folder of DATs or an "
        "archive holding them is read whole. PATH is an image, an archive's member "
        "(set.zip/DISK01.IMA), a folder, an archive or a catalogue. Each image is summed as stored "
        "and, for an ImageDisk, TeleDisk or CopyQM "
        "file, as the raw diskette its sectors decode to; a rom matches by sha1, else md5, "
        "else crc32 and size. One line per image, one per game not complete, then the "
        "totals. The status is 0 when the match ran, whatever is missing.");
    // One DAT per --dat, given as often as wanted, so that the paths after it stay paths.
    match->add_option("--dat", options->dats, "A DAT file, a folder or an archive of DATs")
        ->required()
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->type_name("DAT");
    match
        ->add_option("PATH", options->paths,
                     "Images, archives' members, folders, archives and catalogues")
        ->required();
    match->add_flag("--json", options->json, "Print the images, the games and the totals as JSON");
    match->add_option("--fixdat", options->fixdat, "Write a DAT of the games not complete to FILE")
        ->type_name("FILE");
    match->add_flag("--only-missing", options->filter.only_missing,
                    "Tell only the games not complete");
    match->add_flag("--only-unknown", options->filter.only_unknown,
                    "Tell only the images no DAT knows");
    match
        ->add_option("-j,--jobs", options->jobs, "Images read at once (default: one per processor)")
        ->type_name("N");
    match->callback([options, &status] { status = RunMatch(*options); });
}

}  // namespace tvl::match
