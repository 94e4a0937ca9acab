// Reading the label template database: its XML files, with expat.
#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "label/stock_database.hpp"

namespace tvl::label {

namespace {

namespace fs = std::filesystem;

struct Paper {
    double width = 0;  // mm
    double height = 0;
    std::string media;  // PWG self-describing name, "" when the database gives no PWG name
};

// A template as the file gives it, before its equiv is resolved.
struct Template {
    // Start fills this as elements arrive, End gives it its name, and PlaceOnSheet adds the sheet
    // once the papers are known.
    DatabaseProduct product;
    std::string brand;
    std::string part;
    // The part, within the same brand, whose product this one repeats. When it is set, the
    // template's own shape and layouts are not used.
    std::string equiv;
    std::string paper;  // id in paper-sizes.xml, or "Other" with the sizes on the template
    double other_width = 0;
    double other_height = 0;
    bool has_label = false;
    bool bad = false;  // a length or count that does not read
};

std::string Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

// The attributes of an element, by name without namespace.
class Attributes {
  public:
    explicit Attributes(const XML_Char** pairs) : pairs_(pairs) {}
    // The pairs alternate name and value and end with a null name. The returned pointer belongs to
    // expat and is good only during the start callback, so a value to be kept must be copied.
    const char* Get(std::string_view name) const {
        for (const XML_Char** p = pairs_; p[0] != nullptr; p += 2)
            if (LocalName(p[0]) == name) return p[1];
        return nullptr;
    }
    // A missing attribute and an empty one both come back as "". Where the difference counts, as
    // with _description, Get is asked instead.
    std::string Text(std::string_view name) const {
        const char* value = Get(name);
        return value != nullptr ? std::string(value) : std::string();
    }

    // Cuts at the last space, the separator given to XML_ParserCreateNS: "urn:x Template" gives
    // "Template". A name with no namespace has no space and comes back whole.
    static std::string_view LocalName(const char* name) {
        const std::string_view text(name);
        const std::size_t space = text.rfind(' ');
        return space == std::string_view::npos ? text : text.substr(space + 1);
    }

  private:
    const XML_Char** pairs_;
};

// The reading of one file: templates, or paper sizes.
struct FileReader {
    // Whichever of these two pointers is set decides what Start collects. The vector and the map
    // belong to ReadStockDatabase and must outlive the reader.
    std::vector<Template>* templates = nullptr;
    std::map<std::string, Paper>* papers = nullptr;
    Template current;
    // Zero outside a template, 1 directly inside it, and one more for each element open below
    // that. Start and End must change it in step, or the end of the template is missed.
    int depth_in_template = 0;

    // Writes value only when the text reads as a length, so the caller's default stands otherwise.
    // Failure marks the template bad only for a required length.
    bool Length(const Attributes& a, std::string_view name, double& value, bool required) {
        const char* text = a.Get(name);
        if (text == nullptr) {
            if (required) current.bad = true;
            return false;
        }
        const std::optional<double> length = DatabaseLength(text);
        if (!length) {
            // A few templates write an empty x0 or a unit alone; where a length may be left
            // out, such a value is read as left out (zero), as the database's own tools do.
            if (required) current.bad = true;
            return false;
        }
        value = *length;
        return true;
    }

    int Count(const Attributes& a, std::string_view name) {
        const char* text = a.Get(name);
        int value = 0;
        const std::string_view view = text != nullptr ? std::string_view(text) : "";
        const auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), value);
        // The whole text must be a number of at least 1: "3x", "0" and a missing attribute all
        // mark the template bad. The 1 returned then is a mere placeholder, since a bad template
        // never becomes a product.
        if (view.empty() || ec != std::errc() || end != view.data() + view.size() || value < 1) {
            current.bad = true;
            return 1;
        }
        return value;
    }

    void Start(std::string_view element, const Attributes& a) {
        if (element == "Paper-size" && papers != nullptr) {
            Paper paper;
            const std::string width = a.Text("width");
            const std::string height = a.Text("height");
            const std::optional<double> w = DatabaseLength(width);
            const std::optional<double> h = DatabaseLength(height);
            // A paper without a readable size is not entered, so PlaceOnSheet later refuses the
            // templates that name it.
            if (!w || !h) return;
            paper.width = *w;
            paper.height = *h;
            const std::string pwg = a.Text("pwg_size");
            // The PWG name carries the sheet's size in the unit the sheet is measured in.
            const std::size_t unit = width.find_first_not_of("0123456789.");
            // With pwg_size "na_letter", width "8.5in" and height "11in", the media becomes
            // "na_letter_8.5x11in". The digits are copied as written, not converted. A bare
            // number, mixed units, or a unit such as "pt" leaves media empty, and PlaceOnSheet
            // then makes a custom name.
            if (!pwg.empty() && unit != std::string::npos &&
                height.find_first_not_of("0123456789.") != std::string::npos &&
                width.substr(unit) == height.substr(height.find_first_not_of("0123456789.")) &&
                (width.substr(unit) == "mm" || width.substr(unit) == "in"))
                paper.media = pwg + "_" + width.substr(0, unit) + "x" +
                              height.substr(0, height.find_first_not_of("0123456789.")) +
                              width.substr(unit);
            (*papers)[a.Text("id")] = paper;
            return;
        }
        if (templates == nullptr) return;
        if (element == "Template") {
            // Starting from a fresh Template keeps the layouts, flags and shape of an earlier one
            // from carrying over.
            current = Template{};
            depth_in_template = 1;
            current.brand = Trim(a.Text("brand"));
            current.part = Trim(a.Text("part"));
            current.equiv = Trim(a.Text("equiv"));
            current.paper = a.Text("size");
            current.product.stock.description =
                a.Get("_description") != nullptr ? a.Text("_description") : a.Text("description");
            if (current.paper == "Other") {
                Length(a, "width", current.other_width, true);
                Length(a, "height", current.other_height, true);
            }
            return;
        }
        // Past this point every element is counted, known or not, because End counts down for
        // every one.
        if (depth_in_template == 0) return;
        ++depth_in_template;
        LabelStock& stock = current.product.stock;
        if (element.rfind("Label-", 0) == 0) {
            // Returning here is in step with End, since the depth has already been raised for this
            // element.
            if (current.has_label) return;  // the first label shape is the product's
            current.has_label = true;
            if (element == "Label-rectangle") {
                Length(a, "width", stock.label_width, true);
                Length(a, "height", stock.label_height, true);
                Length(a, "round", stock.corner_radius, false);
            } else if (element == "Label-round") {
                // Only rectangles have their size read. The other shapes just record a word, and
                // an empty shape is what marks a rectangle later on.
                current.product.shape = "round";
            } else if (element == "Label-ellipse") {
                current.product.shape = "elliptical";
            } else if (element == "Label-cd") {
                current.product.shape = "CD";
            } else {
                // Drops the six characters of "Label-", so an element "Label-star" gives the shape
                // "star".
                current.product.shape = std::string(element.substr(6));
            }
        } else if (element == "Markup-margin") {
            Length(a, "size", stock.padding, false);
        } else if (element == "Layout") {
            StockLayout layout;
            layout.across = Count(a, "nx");
            layout.down = Count(a, "ny");
            // Offsets and pitches are optional and keep the layout's defaults when absent, whereas
            // the two counts above are required.
            Length(a, "x0", layout.left, false);
            Length(a, "y0", layout.top, false);
            Length(a, "dx", layout.pitch_x, false);
            Length(a, "dy", layout.pitch_y, false);
            stock.layouts.push_back(layout);
        }
    }

    void End(std::string_view element) {
        // For a template holding one label with one layout, the depth goes 1, 2, 3 and back 2, 1,
        // 0; zero is reached at the template's own end tag. A template without a brand or a part
        // is dropped here, as it has no full name.
        if (depth_in_template == 0) return;
        --depth_in_template;
        if (element == "Template" && depth_in_template == 0 && !current.brand.empty() &&
            !current.part.empty()) {
            current.product.stock.name = current.brand + " " + current.part;
            templates->push_back(std::move(current));
            // The move leaves current in an unspecified state, so it is replaced by an empty one.
            current = Template{};
        }
    }
};

// Expat calls plain functions, so these two pass the events on to the FileReader that
// XML_SetUserData registered as data.
void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    static_cast<FileReader*>(data)->Start(Attributes::LocalName(name), Attributes(attributes));
}

void XMLCALL OnEnd(void* data, const XML_Char* name) {
    static_cast<FileReader*>(data)->End(Attributes::LocalName(name));
}

// "" or the reason the file could not be read to its end.
std::string ReadXml(const fs::path& path, FileReader& reader) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return path.string() + ": cannot be read";
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Namespace-aware: element names come as "URI NAME", and the URI is set aside.
    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreateNS(nullptr, ' '),
                                                                   XML_ParserFree);
    if (!parser) return "out of memory";
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(parser.get(), OnStart, OnEnd);
    // XML_TRUE says this is the whole document, so a file cut short is an error too. The handlers
    // run during this call, so elements before the error have already reached the reader.
    if (XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) ==
        XML_STATUS_ERROR)
        return path.string() + ":" + std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": " +
               XML_ErrorString(XML_GetErrorCode(parser.get()));
    return {};
}

// The sheet of a template, or false when its paper is unknown.
bool PlaceOnSheet(Template& t, const std::map<std::string, Paper>& papers) {
    LabelStock& stock = t.product.stock;
    // Fills in the sheet size and media as well as judging them. "Other" takes the sizes written
    // on the template, and both must be above zero; any other id must be among the papers read.
    if (t.paper == "Other") {
        stock.sheet_width = t.other_width;
        stock.sheet_height = t.other_height;
        stock.media = CustomMediaName(t.other_width, t.other_height);
        return t.other_width > 0 && t.other_height > 0;
    }
    const auto paper = papers.find(t.paper);
    if (paper == papers.end()) return false;
    stock.sheet_width = paper->second.width;
    stock.sheet_height = paper->second.height;
    stock.media = paper->second.media;
    if (stock.media.empty()) stock.media = CustomMediaName(stock.sheet_width, stock.sheet_height);
    return true;
}

}  // namespace

Result<StockDatabase> ReadStockDatabase(const std::string& folder) {
    StockDatabase database;
    std::map<std::string, Paper> papers;
    FileReader paper_reader;
    paper_reader.papers = &papers;
    std::error_code ec;
    // A folder without the paper sizes gives an empty database with found still false and no
    // warning. A file that is there but does not parse also leaves found false, but adds a
    // warning.
    if (!fs::is_regular_file(fs::path(folder) / "paper-sizes.xml", ec)) return database;
    if (std::string error = ReadXml(fs::path(folder) / "paper-sizes.xml", paper_reader);
        !error.empty()) {
        database.warnings.push_back(error);
        return database;
    }
    database.found = true;

    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string suffix = "-templates.xml";
        // The strict comparison asks for something before the suffix: "a-templates.xml" is taken,
        // a file named just "-templates.xml" is not.
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            files.push_back(entry.path());
    }
    // Directory order is unspecified. Sorting fixes the order of the products, and with it which
    // one FindProduct returns when two names share a key.
    std::sort(files.begin(), files.end());

    std::vector<Template> templates;
    for (const fs::path& file : files) {
        // A new reader for each file keeps the depth and half-read template of a broken file out
        // of the next. Templates completed before an error stay in the list.
        FileReader reader;
        reader.templates = &templates;
        if (std::string error = ReadXml(file, reader); !error.empty())
            database.warnings.push_back(error);
    }

    std::map<std::string, std::size_t> by_key;  // brand and part to the product's index
    // These point into templates, which must not grow or be reordered from here on.
    std::vector<const Template*> aliases;
    for (Template& t : templates) {
        if (!t.equiv.empty()) {
            aliases.push_back(&t);
            continue;
        }
        LabelStock& stock = t.product.stock;
        const bool rectangle = t.product.shape.empty();
        // The order counts: PlaceOnSheet also fills in the sheet, and runs only for a template
        // that has a label and no bad value. Size and layouts are demanded of rectangles alone.
        if (!t.has_label || t.bad || !PlaceOnSheet(t, papers) ||
            (rectangle &&
             (stock.layouts.empty() || stock.label_width <= 0 || stock.label_height <= 0))) {
            database.warnings.push_back(stock.name + ": incomplete template, left out");
            continue;
        }
        if (stock.PerSheet() > kMaxPlacesASheet) {
            database.warnings.push_back(stock.name + ": more than " +
                                        std::to_string(kMaxPlacesASheet) +
                                        " labels a sheet, which no stock holds; left out");
            continue;
        }
        // The index is taken before the push, so it is the place the product is about to get.
        // Brand and part are still readable afterwards because only t.product is moved.
        by_key[ProductKey(t.brand + " " + t.part)] = database.products.size();
        database.products.push_back(std::move(t.product));
    }
    // An alias may stand for another alias: resolved in rounds until a round adds nothing.
    for (bool added = true; added && !aliases.empty();) {
        added = false;
        std::vector<const Template*> waiting;
        for (const Template* alias : aliases) {
            const auto original = by_key.find(ProductKey(alias->brand + " " + alias->equiv));
            if (original == by_key.end()) {
                waiting.push_back(alias);
                continue;
            }
            // A copy rather than a reference, because the push_back below may move the vector's
            // elements.
            DatabaseProduct product = database.products[original->second];
            product.stock.name = alias->product.stock.name;
            if (!alias->product.stock.description.empty())
                product.stock.description = alias->product.stock.description;
            // Entering the alias under its own name lets later aliases, in this round or the next,
            // stand for it.
            by_key[ProductKey(product.stock.name)] = database.products.size();
            database.products.push_back(std::move(product));
            added = true;
        }
        aliases = std::move(waiting);
    }
    // What remains names a part that is absent, was left out above, or leads back to itself.
    for (const Template* alias : aliases)
        database.warnings.push_back(alias->product.stock.name + ": no product " + alias->brand +
                                    " " + alias->equiv + " to stand for");
    return database;
}

}  // namespace tvl::label
