// Labels straight to the printer: the PDF handed to CUPS through its `lp` command, at actual
// size on the sheet's media (a label printed scaled to fit misses every place on the sheet).
#pragma once

#include <string>
#include <vector>

namespace tvl {

struct PrintJob {
    std::string printer;  // "" for the default printer
    std::string title;    // the diskette's or the catalogue's name
    std::string media;    // the sheet, as LabelStock::media gives it
};

// The lp command line for `job`; the document comes from `file`, or standard input when "".
std::vector<std::string> PrintCommand(const PrintJob& job, const std::string& file = "");

struct PrintResult {
    std::string job_id;  // "lab-12" on success
    std::string error;   // else what went wrong, in a line
};

// Sends the PDF (`pdf` bytes, or the file `file` when `pdf` is empty) and waits for lp to
// take it. No lp, no default printer, a printer that refuses: an error that says which.
PrintResult PrintPdf(const PrintJob& job, const std::string& pdf, const std::string& file = "");

}  // namespace tvl
