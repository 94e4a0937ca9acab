// The index page of a collection: one HTML5 file, whole without a network (its style and script
// inline), that shows every diskette with its label pictures, its details and its tree, and a
// search box that filters them by file name, diskette name or comment. Without script the page
// shows everything and hides the box; with it, the query lives in the fragment (#q=GOLF.EXE).
//
//   tvl::index::PageWriter page("Diskettes of catalog");
//   page.Add(diskette);  // in catalogue order
//   std::string html = page.Finish();
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "index/diskette.hpp"

namespace tvl::index {

// Text from outside as page text or an attribute value: made safe as every shown name is
// (control characters as their PC glyphs, bytes that are not UTF-8 as PC characters), then
// with &, <, >, " and ' as character references. Never markup.
std::string PageText(std::string_view text);

// "1,204": the counts the page says, grouped by thousands.
std::string GroupedCount(std::size_t count);

// One diskette's element: <article data-image="IMAGE"> with its labels, details and tree.
std::string DisketteElement(const Diskette& diskette);

// How every page begins, the generator named: an earlier page is told by it from a file of the
// user's that a batch must not replace.
inline constexpr std::string_view kPageStart =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"generator\" content=\"tvl batch\">\n";

class PageWriter {
  public:
    explicit PageWriter(std::string title) : title_(std::move(title)) {}

    // A diskette after the ones added before it; only its element is kept.
    void Add(const Diskette& diskette);
    // The whole page.
    std::string Finish() const;
    std::size_t count() const { return count_; }

  private:
    std::string title_;
    std::string body_;
    std::size_t count_ = 0;
};

}  // namespace tvl::index
