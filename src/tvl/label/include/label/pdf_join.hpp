// One PDF made of several that the drawing wrote, page after page, in order: a long run of
// labels is drawn a chunk of sheets at a time on several threads, each chunk a document of its
// own, and the chunks are joined as they come. Pure: bytes in, bytes out, no files.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/failure.hpp"

namespace tvl::label {

// Joins documents that are each written whole in the plain form cairo writes: every object
// listed in one cross-reference table, no object streams, no incremental updates, one page
// tree. The first document's information dictionary (title, creator, date) stays; the others'
// catalogues, page trees and information go. A general PDF merger holds every page's objects
// until it writes; this one writes each document's objects on as soon as they are joined, so
// that a run of any length holds one chunk at a time.
class PdfJoiner {
  public:
    // `out` takes the joined bytes as they are made; false from it stops the joining.
    explicit PdfJoiner(std::function<bool(std::string_view)> out);

    // Appends the pages of `document`; a document not in the form above is kBadContent, an
    // output that fails kCannotWrite.
    Status Add(std::string_view document);
    // Writes the page tree, the catalogue and the cross-reference table.
    Status Finish();

  private:
    Status Write(std::string_view bytes);

    std::function<bool(std::string_view)> out_;
    std::size_t written_ = 0;           // bytes given to out_
    std::vector<std::size_t> offsets_;  // of the joined objects, by number less one
    std::vector<std::size_t> pages_;    // the joined page objects' numbers, in order
    std::size_t info_ = 0;              // the first document's information dictionary
    std::size_t documents_ = 0;
};

}  // namespace tvl::label
