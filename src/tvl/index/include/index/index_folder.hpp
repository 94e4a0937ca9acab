// The folder `tvl batch --html FOLDER` writes: the page index.html and a picture of every label
// under labels/, each an SVG drawn by the label stage as the PDF draws it, one label a file
// ("labels/0007-1.svg", the catalogue line and the label's number). Every file is written
// whole under a temporary name and renamed into place; none that the batch reads is replaced.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "index/diskette.hpp"
#include "index/page.hpp"
#include "label/label_layout.hpp"
#include "label/label_stock.hpp"
#include "platform/output_file.hpp"
#include "shared/failure.hpp"
#include "shared/outputs.hpp"

namespace tvl::index {

// The size the page gives a label's picture: pixels for each millimetre of the label.
inline constexpr double kPicturePixelsAMillimetre = 6;

// The stock a label's picture is drawn on: one label of `stock`'s size and padding on a sheet of
// its own size, so that the picture is the label alone.
label::LabelStock PictureStock(const label::LabelStock& stock);

// The label's text as its picture's alternative text: its lines in UTF-8 without the empty ones
// after the last.
std::string LabelText(const label::Label& one);

class IndexFolder {
  public:
    // `stock` is the batch's, whose labels the pictures show; `title` heads the page.
    IndexFolder(std::string folder, std::string title, const label::LabelStock& stock);

    // What the batch checks against its inputs before any row runs: the folder and, when it is
    // there already, the page and the pictures' folder.
    static std::vector<RolePath> Outputs(const std::string& folder);
    // Done when the folder's page may be written: none is there, or it is empty or a page an
    // earlier batch wrote. A page of the user's own in the folder is named and left as it is.
    static Status CheckPage(const std::string& folder);

    // Told of a file the batch reads: a picture whose path is one is refused, never written.
    void SetIsInput(std::function<bool(const platform::FileIdentity&)> is_input) {
        is_input_ = std::move(is_input);
    }

    // Makes the folder and its labels/ folder where they are missing.
    Status Begin();
    // A diskette after those before it, with its labels (none when it has no label); `stem`
    // names its pictures ("0007"). The pictures are drawn a few diskettes at a time.
    Status Add(Diskette diskette, const std::vector<label::Label>& labels, std::string_view stem);
    // Draws the pictures left, then writes the page.
    Status Finish();

    std::size_t pictures() const { return pictures_; }
    std::string page_path() const { return folder_ + "/index.html"; }

  private:
    Status DrawPending();

    std::string folder_;
    label::LabelStock stock_;
    PageWriter page_;
    std::function<bool(const platform::FileIdentity&)> is_input_;
    std::vector<label::Label> pending_;       // labels yet to be drawn
    std::vector<std::string> pending_files_;  // where each goes
    std::size_t pictures_ = 0;
};

}  // namespace tvl::index
