/*
 * Finds the label database's folder, reads the lengths written in its files as millimetres, and
 * compares product names by a folded key. FindProduct passes both the wanted name and the stored
 * names through ProductKey, so case and separators do not matter to a look-up.
 */
#include "label/stock_database.hpp"

#include <charconv>
#include <cstdlib>

namespace tvl::label {

namespace {

constexpr double kMmPerPoint = 25.4 / 72;

}  // namespace

std::string StockDatabaseFolder() {
    const char* folder = std::getenv("TVL_TEMPLATES");
    return folder != nullptr && *folder != '\0' ? std::string(folder) : kStockDatabaseFolder;
}

std::optional<double> DatabaseLength(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The test is written as a negation so that NaN, which from_chars accepts, fails along with
    // negative values.
    if (ec != std::errc() || end == text.data() || !(value >= 0)) return std::nullopt;
    const std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
    if (unit.empty() || unit == "pt") return value * kMmPerPoint;
    if (unit == "in") return value * 25.4;
    if (unit == "mm") return value;
    if (unit == "cm") return value * 10;
    if (unit == "pc") return value * 12 * kMmPerPoint;
    return std::nullopt;
}

std::string ProductKey(std::string_view name) {
    std::string key;
    bool gap = false;
    for (const char c : name) {
        if (c == ' ' || c == '-' || c == '_' || c == '\t') {
            // A separator is only remembered here and written before the next character, so "
            // Foo-_12 " becomes "foo 12" with nothing at either end.
            gap = !key.empty();
            continue;
        }
        if (gap) key += ' ';
        gap = false;
        key += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return key;
}

const DatabaseProduct* FindProduct(const StockDatabase& database, std::string_view name) {
    const std::string key = ProductKey(name);
    for (const DatabaseProduct& product : database.products)
        if (ProductKey(product.stock.name) == key) return &product;
    return nullptr;
}

}  // namespace tvl::label
