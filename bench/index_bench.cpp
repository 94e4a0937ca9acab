// The index of a collection, in figures: the page's size for every 1,000 diskettes (before their
// label pictures), the time the page of 10,000 diskettes takes to filter after a query as
// headless Chromium reports it from the page's own timing, the same for each key of a query
// typed into the loaded page, and `tvl find` over the JSON report of 50,000 diskettes beside
// python3 loading the same file with its json module.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "index/page.hpp"
#ifdef INDEX_BENCH_KEYS
#include "support/headless_browser.hpp"
#endif

namespace {

namespace fs = std::filesystem;
using tvl::index::Diskette;
using tvl::index::TreeEntry;

// Entry 7 of a diskette takes the name at its number modulo 10, so SNAKE.BAS, the one .BAS name
// here, lies on every diskette whose number ends in 3: 1,000 of the page's 10,000. The names must
// stay within 13 characters, the width of a label column in Synthetic.
const char* const kNames[] = {"ADVENT.EXE",  "CHESS.EXE", "README.TXT", "SNAKE.BAS", "ZORK1.DAT",
                              "COMMAND.COM", "LIFE.COM",  "SCORES.DAT", "ROGUE.DOC", "TETRIS.EXE"};

// A diskette as a collection holds them: 24 files in the root, a folder of 8, a label whose
// text lists the root, one diskette in 50 holding GOLF.EXE.
Diskette Synthetic(int i) {
    // Everything below follows from i alone, so the page and the report hold the same diskettes on
    // every run and their figures can be compared.
    Diskette d;
    char text[64];
    std::snprintf(text, sizeof text, "disks/d%05d.img", i);
    d.image = text;
    std::snprintf(text, sizeof text, "DISK %05d", i);
    d.name = text;
    d.comments = {"Shareware collection, volume " + std::to_string(i % 300), "Catalogued 1991"};
    d.format = "FAT12 1.44M";
    d.bytes = 1474560;
    d.sha1 = "e4efb0f54bdc8cdc15e6c1dc354671f358378f74";
    d.damage = 0;
    d.status = "ok";
    std::string label = d.name + "              33 FILES  123456 FREE  1333456 USED  2S";
    for (int k = 0; k < 32; ++k) {
        TreeEntry e;
        // Diskette 1234 gets F234F05.DAT for k = 5 and F234I08.EXE for k = 8. The letter comes
        // round again at k = 26, but the two digits of k keep the names apart within a diskette.
        // Between diskettes they repeat every 1,000.
        std::snprintf(text, sizeof text, "F%03d%c%02d.%s", i % 1000, 'A' + k % 26, k,
                      k % 4 == 0 ? "EXE" : "DAT");
        // GOLF.EXE is on diskettes 0, 50, 100 and so on: 200 of the page's 10,000 and 1,000 of the
        // report's 50,000. At k = 5 it falls in the root, so the label text and the report's
        // file_names carry it too.
        e.name = k == 5 && i % 50 == 0 ? "GOLF.EXE" : k == 7 ? kNames[i % 10] : text;
        e.path = k >= 24 ? "UTILS/" + e.name : e.name;
        // Sizes run from 1,000 to 60,999: i = 1 and k = 2 give 1000 + 37 + 202 = 1,239.
        e.size = static_cast<std::uint64_t>(1000 + (i * 37 + k * 101) % 60000);
        // The month stays within 1 to 9 and the day within 10 to 19, so the literal 0 and 1 before
        // them always make a valid date: k = 13 gives 1991-05-13.
        e.date = "1991-0" + std::to_string(1 + k % 9) + "-1" + std::to_string(k % 10);
        e.time = "12:00:00";
        e.attributes = "A";
        d.entries.push_back(e);
        // The folder goes in after the 24th root file and before its own files, making 33 entries.
        // The first 24 entries are therefore root files only, which the report's file_names loop
        // relies on.
        if (k == 23) {
            TreeEntry folder;
            folder.name = "UTILS";
            folder.path = "UTILS/";
            folder.folder = true;
            folder.date = "1991-01-01";
            folder.time = "12:00:00";
            d.entries.push_back(folder);
        }
        // Five names to a line, each padded to 13 columns; the break at k = 0 ends the heading
        // line. The subtraction is unsigned, so a name longer than 13 characters would wrap to a
        // huge count and make std::string throw.
        if (k < 24)
            label += (k % 5 == 0 ? "\n" : "") + e.name + std::string(13 - e.name.size(), ' ');
    }
    d.labels.push_back(
        {"labels/" + std::to_string(i) + "-1.svg", label + "\n" + d.comments[0], 420, 420});
    return d;
}

std::string Page(int diskettes) {
    tvl::index::PageWriter page("The diskettes of collection");
    for (int i = 0; i < diskettes; ++i) page.Add(Synthetic(i));
    return page.Finish();
}

// Gives what the command wrote to standard output. The exit status is dropped, and a pipe that
// cannot be opened gives an empty string, which main then prints as "no page".
std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// Takes the first name="value" in the text: the 2 steps over the equals sign and the opening
// quote. Without a closing quote, substr stops at the end of the text.
std::string Attribute(const std::string& dom, const std::string& name) {
    const std::size_t at = dom.find(name + "=\"");
    if (at == std::string::npos) return "n/a";
    const std::size_t start = at + name.size() + 2;
    return dom.substr(start, dom.find('"', start) - start);
}

// The least of three runs, so one slowed by other work on the machine does not count. The time
// includes starting the shell and the program. -1 means that system() itself failed, not that the
// command did.
double Seconds(const std::string& command) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) == -1) return -1;
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main() {
    const fs::path scratch =
        fs::temp_directory_path() / ("index_bench." + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const std::string thousand = Page(1000);
    std::printf(
        "index page: %zu bytes for 1,000 diskettes of 33 entries (%.2f MB, goal: at most 2 MB)\n",
        thousand.size(), static_cast<double>(thousand.size()) / 1e6);

    const char* kept = std::getenv("INDEX_BENCH_PAGE");  // keep the page there, for a look
    const std::string page =
        kept != nullptr ? std::string(kept) : (scratch / "index.html").string();
    // The unnamed stream is closed at the end of this statement, so the whole page is on file
    // before its size is taken and the browser loads it.
    std::ofstream(page, std::ios::binary) << Page(10000);
    std::printf("index page of 10,000 diskettes: %.1f MB\n",
                static_cast<double>(fs::file_size(page)) / 1e6);
    const char* browser = std::getenv("TVL_BENCH_BROWSER");
    const std::string chromium = browser != nullptr ? browser : "/usr/bin/chromium-headless-shell";
    if (fs::exists(chromium)) {
        // The queries go into the address after #q=, hence %20 for the space: DISK 09999 is the
        // name of the last diskette. The single quotes around the address keep the shell from
        // expanding *.bas.
        for (const char* query : {"GOLF.EXE", "golf", "*.bas", "DISK%2009999", "nosuch"}) {
            const std::string dom =
                Output(chromium + " --no-sandbox --disable-gpu --no-first-run --user-data-dir=" +
                       (scratch / "profile").string() +
                       " --virtual-time-budget=20000 --dump-dom 'file://" + page + "#q=" + query +
                       "' 2>/dev/null");
            const std::size_t count = dom.find("id=\"count\"");
            // Only the 200 characters from the id on are searched, so the timing attributes must
            // follow the id closely in the same tag.
            const std::string tag =
                count == std::string::npos ? std::string() : dom.substr(count, 200);
            // When the id was not found this search starts at npos and gives npos too; the test in
            // the printf keeps it from being used.
            const std::size_t text = dom.find('>', count);
            std::printf(
                "  #q=%-13s filter %6s ms, until drawn %6s ms (index built once at load: %s ms); "
                "%s\n",
                query, Attribute(tag, "data-filter-ms").c_str(),
                Attribute(tag, "data-frame-ms").c_str(), Attribute(tag, "data-index-ms").c_str(),
                count == std::string::npos
                    ? "no page"
                    : dom.substr(text + 1, dom.find('<', text) - text - 1).c_str());
        }
#ifdef INDEX_BENCH_KEYS
        // Each key typed into the page once it has loaded filters again from what the key
        // before it left: the page's own timing after every key.
        for (const char* query : {"golf.exe", "*.bas"}) {
            tavello::testing::BrowserSession session("file://" + page);
            session.PressKey("/", "Slash", 191, "/");
            std::string typed;
            std::string figures;
            double slowest = 0;
            for (const char* c = query; *c != '\0'; ++c) {
                session.Type(std::string(1, *c));
                typed += *c;
                // dump() turns the typed text into a quoted, escaped string literal for the
                // script. The script answers null unless the box holds exactly the keys typed so
                // far; such a key shows as "?" and stays out of the slowest figure.
                const nlohmann::json ms = session.Evaluate(
                    "q.value === " + nlohmann::json(typed).dump() +
                    " ? document.getElementById('count').getAttribute('data-filter-ms') : null");
                const std::string shown = ms.is_string() ? ms.get<std::string>() : "?";
                figures += (figures.empty() ? "" : " ") + shown;
                if (ms.is_string()) slowest = std::max(slowest, std::atof(shown.c_str()));
            }
            if (!session.error().empty())
                std::printf("  typing %s: the browser could not be driven: %s\n", query,
                            session.error().c_str());
            else
                std::printf("  typing %-9s key by key, filter ms: %s (slowest %.1f ms)\n", query,
                            figures.c_str(), slowest);
        }
#endif
    } else {
        std::printf("  no headless Chromium at %s: the filtering is not measured\n",
                    chromium.c_str());
    }

    if (std::getenv("INDEX_BENCH_PAGE_ONLY") != nullptr) {
        fs::remove_all(scratch);
        return 0;
    }
    // The report of 50,000 diskettes, each with its tree, as tvl batch writes it.
    const std::string report = (scratch / "report.json").string();
    {
        // The block closes the stream, and so writes out its buffer, before the report is timed
        // and measured below.
        std::ofstream out(report, std::ios::binary);
        out << "{\"diskettes\": [\n";
        for (int i = 0; i < 50000; ++i) {
            const Diskette d = Synthetic(i);
            // The texts are written without escaping, which holds only while Synthetic puts no
            // quotes, backslashes or control characters into these fields.
            out << "    {\"image\": \"" << d.image << "\", \"name\": \"" << d.name
                << "\", \"master\": false, \"files\": 24, \"comments\": [\"" << d.comments[0]
                << "\", \"" << d.comments[1] << "\"], \"status\": \"ok\", \"format\": \""
                << d.format << "\", \"bytes\": 1474560, \"sha1\": \"" << d.sha1
                << "\", \"file_names\": [";
            for (std::size_t k = 0; k < 24; ++k)
                out << (k ? ", \"" : "\"") << d.entries[k].name << "\"";
            out << "], \"entries\": [";
            for (std::size_t k = 0; k < d.entries.size(); ++k) {
                const TreeEntry& e = d.entries[k];
                out << (k ? ", " : "") << "{\"path\": \"" << e.path << "\", \"name\": \"" << e.name
                    << "\", \"long_name\": null, \"folder\": " << (e.folder ? "true" : "false")
                    << ", \"size\": " << e.size << ", \"date\": \"" << e.date << "\", \"time\": \""
                    << e.time << "\", \"attributes\": \"" << e.attributes << "\"}";
            }
            // No comma after the last diskette: JSON does not allow one, and json.load would
            // reject the report.
            out << "]}" << (i + 1 < 50000 ? ",\n" : "\n");
        }
        out << "]}\n";
    }
    const double find =
        Seconds(std::string(TVL_EXECUTABLE) + " find GOLF.EXE " + report + " >/dev/null");
    const double python =
        Seconds("python3 -c 'import json, sys; json.load(open(sys.argv[1]))' " + report);
    std::printf(
        "tvl find GOLF.EXE over a report of 50,000 diskettes (%.0f MB, 33 entries each): %.3f s\n",
        static_cast<double>(fs::file_size(report)) / 1e6, find);
    // Both times include the start of the program, and below 1x tvl find is the faster: 0.5x is
    // half of python3's time.
    std::printf(
        "python3 json.load of the same report: %.3f s; tvl find %.2fx of it (goal: at most 0.5x)\n",
        python, find / python);
    fs::remove_all(scratch);
    return 0;
}
