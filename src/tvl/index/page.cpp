#include "index/page.hpp"

#include <algorithm>
#include <vector>

#include "dos/name_pattern.hpp"
#include "index/page_assets.hpp"
#include "shared/shown_text.hpp"

namespace tvl::index {

namespace {

// The five characters that could end a text or an attribute value; written by hand, as no
// library of the suite writes HTML and this is all it takes once the text is safe to show.
void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
}

void AppendText(std::string& out, std::string_view text) { AppendEscaped(out, ShownText(text)); }

// A text of several lines (a label's) as an attribute value: each line made safe, the line
// breaks kept and each run of blanks one blank, as a reader reads the label's columns.
void AppendLines(std::string& out, std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (start > 0) out += '\n';
        std::string line = PageText(text.substr(start, end - start));
        line.erase(std::unique(line.begin(), line.end(),
                               [](char a, char b) { return a == ' ' && b == ' '; }),
                   line.end());
        out += line;
        start = end + 1;
    }
}

// A term and its value; neither end tag is written, as the next term or the list's end closes
// them.
void AppendField(std::string& out, std::string_view term, std::string_view value) {
    out += "<dt>";
    out += term;
    out += "<dd>";
    AppendText(out, value);
}

// A file's line of the tree: its size, its date (and attributes other than A) and its name,
// a tab before each of the last two, so that the columns line up at the tab stops. The item
// needs no end tag and its name no element: a shown name holds no tab (control characters are
// shown as their PC glyphs), so the text after the last tab is the name. A page of 10,000
// diskettes holds hundreds of thousands of these. The DOS name is the title when a long name
// is shown, so that a search finds either.
void AppendFile(std::string& out, const TreeEntry& entry) {
    out += "<li";
    if (!entry.long_name.empty()) {
        out += " title=\"";
        AppendText(out, entry.name);
        out += '"';
    }
    out += '>';
    out += std::to_string(entry.size);
    out += '\t';
    AppendText(out, entry.date);
    if (!entry.attributes.empty() && entry.attributes != "A") {
        out += ' ';
        AppendText(out, entry.attributes);
    }
    out += '\t';
    AppendText(out, ShownName(entry));
}

// The tree from the entries in depth-first order: each folder folded in a <details> that holds
// the entries whose paths lie under its own. An entry whose folder is missing from the list
// stands at the level it was met at, never lost.
void AppendTree(std::string& out, const std::vector<TreeEntry>& entries) {
    std::size_t files = 0, folders = 0;
    for (const TreeEntry& entry : entries) (entry.folder ? folders : files) += 1;
    out += "<details class=\"t\"><summary>";
    out += GroupedCount(files) + (files == 1 ? " file" : " files");
    if (folders > 0) out += ", " + GroupedCount(folders) + (folders == 1 ? " folder" : " folders");
    out += "</summary><ul>";
    std::vector<const std::string*> open;  // the paths of the folders open around the next entry
    for (const TreeEntry& entry : entries) {
        while (!open.empty() && !entry.path.starts_with(*open.back())) {
            out += "</ul></details>";
            open.pop_back();
        }
        if (!entry.folder) {
            AppendFile(out, entry);
            continue;
        }
        out += "<li";
        if (!entry.long_name.empty()) {
            out += " title=\"";
            AppendText(out, entry.name);
            out += '"';
        }
        out += "><details><summary>";
        AppendText(out, ShownName(entry));
        out += "/</summary><ul>";
        open.push_back(&entry.path);
    }
    for (std::size_t i = 0; i < open.size(); ++i) out += "</ul></details>";
    out += "</ul></details>";
}

}  // namespace

std::string ShownName(const TreeEntry& entry) {
    std::string_view path = entry.path;
    if (path.ends_with('/')) path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    if (!path.empty()) return std::string(path);
    return entry.long_name.empty() ? entry.name : entry.long_name;
}

std::string PageText(std::string_view text) {
    std::string out;
    AppendText(out, text);
    return out;
}

std::string GroupedCount(std::size_t count) {
    std::string digits = std::to_string(count);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
    return digits;
}

std::string DisketteElement(const Diskette& diskette) {
    std::string out;
    out.reserve(512 + 64 * diskette.entries.size());
    out += "<article data-image=\"";
    AppendText(out, diskette.image);
    // The heading's first text is the name, which the search reads.
    out += R"("><h2>)";
    AppendText(out, diskette.name);
    if (diskette.master) out += "<b>master</b>";
    out += "</h2>";
    for (const LabelPicture& label : diskette.labels) {
        out += "<img src=\"";
        AppendText(out, label.file);
        out += R"(" loading="lazy" width=")" + std::to_string(label.width) + R"(" height=")" +
               std::to_string(label.height) + R"(" alt=")";
        AppendLines(out, label.text);
        out += "\">";
    }
    if (!diskette.comments.empty()) {
        out += "<ul class=\"c\">";
        for (const std::string& comment : diskette.comments) {
            out += "<li>";
            AppendText(out, comment);
        }
        out += "</ul>";
    }
    if (!diskette.status.empty() && diskette.status != "ok") {
        out += "<p class=\"bad\">";
        AppendText(out, diskette.status);
        out += "</p>";
    }
    out += "<dl>";
    AppendField(out, "Image", diskette.image);
    if (!diskette.format.empty()) AppendField(out, "Format", diskette.format);
    if (diskette.bytes) AppendField(out, "Bytes", GroupedCount(*diskette.bytes));
    if (!diskette.sha1.empty()) AppendField(out, "SHA-1", diskette.sha1);
    if (diskette.damage)
        AppendField(out, "Damage",
                    *diskette.damage == 0 ? std::string("none")
                                          : std::to_string(*diskette.damage) + " findings");
    if (!diskette.dat_game.empty() || !diskette.dat_status.empty())
        AppendField(out, "DAT",
                    diskette.dat_game.empty() ? diskette.dat_status
                    : diskette.dat_status.empty()
                        ? diskette.dat_game
                        : diskette.dat_game + " (" + diskette.dat_status + ")");
    out += "</dl>";
    if (!diskette.entries.empty()) AppendTree(out, diskette.entries);
    out += "</article>\n";
    return out;
}

void PageWriter::Add(const Diskette& diskette) {
    body_ += DisketteElement(diskette);
    ++count_;
}

std::string PageWriter::Finish() const {
    std::string out;
    out.reserve(body_.size() + 8192);
    out += kPageStart;
    out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    AppendText(out, title_);
    out += "</title>\n<style>";
    out += kPageStyle;
    out += "</style>\n</head>\n<body>\n<header><h1>";
    AppendText(out, title_);
    // The box is shown by the script: without it, it could not search.
    out +=
        "</h1><form id=\"search\" role=\"search\" hidden><input type=\"search\" id=\"q\" "
        "aria-label=\"Search the diskettes\" autocomplete=\"off\" "
        "placeholder=\"A file (GOLF.EXE, *.BAS, golf), a diskette or a comment; / to "
        "search\"></form><p id=\"count\" aria-live=\"polite\">";
    out += GroupedCount(count_) + (count_ == 1 ? " diskette" : " diskettes");
    out += "</p></header>\n<main>\n";
    out += body_;
    out += "</main>\n<script>";
    out += dos::kNamePatternScript;
    out += kPageScript;
    out += "</script>\n</body>\n</html>\n";
    return out;
}

}  // namespace tvl::index
