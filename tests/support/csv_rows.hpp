// CSV bytes read back with the same library, and the same strict settings, that tvl reads
// catalogues with: what a test compares is what the next reader of the file will see.
#pragma once

#include <csv.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tavello::testing {

// The fields of every record; a test fails where the bytes are not well-formed CSV.
inline std::vector<std::vector<std::string>> ParseCsv(const std::string& bytes) {
    struct State {
        std::vector<std::vector<std::string>> rows;
        std::vector<std::string> fields;
    } state;
    csv_parser parser{};
    csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
    const auto on_field = [](void* data, std::size_t length, void* s) {
        static_cast<State*>(s)->fields.emplace_back(static_cast<const char*>(data), length);
    };
    const auto on_row = [](int, void* s) {
        auto* st = static_cast<State*>(s);
        st->rows.push_back(std::move(st->fields));
        st->fields.clear();
    };
    EXPECT_EQ(csv_parse(&parser, bytes.data(), bytes.size(), on_field, on_row, &state),
              bytes.size());
    EXPECT_EQ(csv_fini(&parser, on_field, on_row, &state), 0);
    csv_free(&parser);
    return state.rows;
}

}  // namespace tavello::testing
