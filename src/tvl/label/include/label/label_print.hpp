// Labels straight to the printer: the PDF handed to CUPS through its `lp` command, at actual
// size on the sheet's media (a label printed scaled to fit misses every place on the sheet).
#pragma once

#include <string>
#include <vector>

#include "shared/failure.hpp"

namespace tvl::label {

struct PrintJob {
    std::string printer;  // "" for the default printer
    std::string title;    // the diskette's or the catalogue's name
    std::string media;    // the sheet, as LabelStock::media gives it
};

// The lp command line for `job`; the document comes from `file`, or standard input when "".
std::vector<std::string> PrintCommand(const PrintJob& job, const std::string& file = "");

// Sends the PDF (`pdf` bytes, or the file `file` when `pdf` is empty) and waits for lp to
// take it: the job's id ("lab-12"). No lp is kNotInstalled; no print service, no default
// printer, a printer that refuses are kCannotPrint, each with a message that says which.
Result<std::string> PrintPdf(const PrintJob& job, const std::string& pdf,
                             const std::string& file = "");

}  // namespace tvl::label
