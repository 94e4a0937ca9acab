/*
 * Builds an index folder on disk: one HTML page, and one SVG picture for each label in its labels
 * folder. Begin makes the folders, Add takes the diskettes one by one, and Finish draws what is
 * left and writes the page. Add turns a diskette into page text at once but only queues its
 * labels; DrawPending draws the queue in groups and writes the files. The queue is two lists,
 * pending_ and pending_files_, which belong together by position and must grow and empty together.
 */
#include "index/index_folder.hpp"

#include <filesystem>
#include <system_error>

#include "label/label_render.hpp"
#include "label/label_text.hpp"

namespace tvl::index {

namespace {

namespace fs = std::filesystem;

// A drawing opens the label font's faces: the pictures of several diskettes are drawn at once,
// and only so many held before they are written.
constexpr std::size_t kLabelsADrawing = 64;

// Whole pixels, cut rather than rounded: tvl takes nothing from the maths library.
int Pixels(double millimetres) { return static_cast<int>(millimetres * kPicturePixelsAMillimetre); }

// Makes the missing parent folders too. A folder that is already there is no error, so a second
// run into the same place passes.
Status MakeFolder(const std::string& path) {
    std::error_code error;
    fs::create_directories(path, error);
    // The error code is tested, not the returned bool: create_directories also returns false when
    // the folder already existed.
    if (error)
        return Failure{FailureKind::kCannotWrite, "cannot make " + path + ": " + error.message()};
    return Done();
}

}  // namespace

// Turns a stock of label sheets into one whose sheet is a single label, so that a picture is cut
// to the label with no sheet around it. The media name is made anew from the label's size, as the
// sheet's own would no longer fit.
label::LabelStock PictureStock(const label::LabelStock& stock) {
    label::LabelStock picture = stock;
    picture.sheet_width = stock.label_width;
    picture.sheet_height = stock.label_height;
    picture.layouts = {label::StockLayout{1, 1, 0, 0, stock.label_width, stock.label_height}};
    picture.media = label::CustomMediaName(stock.label_width, stock.label_height);
    return picture;
}

// The label's text for the page, its lines joined by line breaks. Blank lines at the end are
// dropped, and those before the first text leave no break, while blank lines in between stay: the
// lines "", "A", "", "B", "" give "A", a blank line and "B".
std::string LabelText(const label::Label& one) {
    std::vector<std::string> lines = one.Lines();
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += '\n';
        text += label::LabelLineUtf8(line);
    }
    return text;
}

// Only stores its values and touches no disk. The stock is kept in its one-label form, which
// serves both the drawing and the sizes given to the page.
IndexFolder::IndexFolder(std::string folder, std::string title, const label::LabelStock& stock)
    : folder_(std::move(folder)), stock_(PictureStock(stock)), page_(std::move(title)) {}

std::vector<RolePath> IndexFolder::Outputs(const std::string& folder) {
    std::vector<RolePath> outputs = {RolePath("the index folder", folder, true)};
    // A folder yet to be made holds nothing to replace, and its page no place to check yet.
    std::error_code error;
    // With the error code passed in, a folder that cannot be looked at counts as not there instead
    // of throwing.
    if (fs::is_directory(folder, error)) {
        outputs.emplace_back("the index page", folder + "/index.html");
        outputs.emplace_back("the index's label folder", folder + "/labels", true);
    }
    return outputs;
}

// kPageStart is also the first text PageWriter::Finish puts out, so an earlier index page is known
// by how it begins. Pages written with another start would not match this list.
Status IndexFolder::CheckPage(const std::string& folder) {
    const std::string_view starts[] = {kPageStart};
    return CheckReplacesOnlyItsOwn(folder + "/index.html", starts, "index page of tvl batch",
                                   "give the index another folder");
}

// Making the inner folder makes the index folder on the way. This has to come before the first
// drawing, which may already happen within Add.
Status IndexFolder::Begin() { return MakeFolder(folder_ + "/labels"); }

// The diskette is taken by value because its label pictures are added to this copy before the page
// gets it. page_.Add writes the HTML immediately, so a picture added afterwards would not appear
// on the page.
Status IndexFolder::Add(Diskette diskette, const std::vector<label::Label>& labels,
                        std::string_view stem) {
    for (const label::Label& one : labels) {
        // The page refers to the picture by this path relative to itself, so the folder can be
        // moved whole; the queue holds the same path with the folder in front. Stem "disk7" and
        // label number 2 give "labels/disk7-2.svg". Stem and number together must be unique, or
        // two labels would share one file.
        const std::string file =
            "labels/" + std::string(stem) + "-" + std::to_string(one.number) + ".svg";
        diskette.labels.push_back(
            {file, LabelText(one), Pixels(stock_.label_width), Pixels(stock_.label_height)});
        pending_.push_back(one);
        pending_files_.push_back(folder_ + "/" + file);
    }
    page_.Add(diskette);
    // Tested once a diskette, after all its labels are queued, so the limit is a threshold and not
    // a maximum: with 63 waiting, a diskette of three labels makes a drawing of 66.
    if (pending_.size() >= kLabelsADrawing) return DrawPending();
    return Done();
}

// Draws the queued labels in one call and writes each picture to the file queued at the same
// position. A failure returns at once: pictures already written stay on disk, and the queue is not
// emptied.
Status IndexFolder::DrawPending() {
    // Finish calls this whatever is queued, so an index without labels, or one whose last group
    // was just drawn, ends here.
    if (pending_.empty()) return Done();
    label::RenderOptions options;
    options.format = label::LabelFormat::kSvg;
    options.stock = stock_;
    Result<label::LabelDocuments> drawn = label::RenderLabels(pending_, options);
    if (!drawn) return drawn.failure();
    // Pictures and files are matched by position alone. The counts are compared before the first
    // write, so that no picture lands under another label's name.
    if (drawn->size() != pending_files_.size())
        return Failure{FailureKind::kBadContent, "the label pictures were not drawn one a label"};
    for (std::size_t i = 0; i < drawn->size(); ++i) {
        const std::string& path = pending_files_[i];
        // The check is optional: an empty is_input_ skips it. It compares the file's identity
        // rather than its path, and runs before the write, while the input is still whole.
        if (is_input_ && is_input_(platform::IdentifyFile(path)))
            return Failure{FailureKind::kUsage,
                           "the label picture " + path +
                               " is a file the batch reads: an output never replaces what is "
                               "read; give the index another folder"};
        if (const std::string problem = platform::WriteOutput(path, (*drawn)[i]); !problem.empty())
            return Failure{FailureKind::kCannotWrite, problem};
        // Counts pictures written, not labels queued, so it stays right when a later one fails.
        ++pictures_;
    }
    pending_.clear();
    pending_files_.clear();
    return Done();
}

// The pictures left over come first and the page last, so a failed drawing returns before a page
// is written that would point to missing pictures.
Status IndexFolder::Finish() {
    if (Status drawn = DrawPending(); !drawn) return drawn;
    if (const std::string problem = platform::WriteOutput(page_path(), page_.Finish());
        !problem.empty())
        return Failure{FailureKind::kCannotWrite, problem};
    return Done();
}

}  // namespace tvl::index
