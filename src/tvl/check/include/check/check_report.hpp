// What `tvl check` prints of a volume's findings: one a line and then the verdict, or the
// findings as JSON for a script.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fat/volume_check.hpp"

namespace tvl::check {

// Each finding's message on a line of its own, then "SOURCE: FORMAT, whole" or "SOURCE:
// FORMAT, damaged (3 findings)", each line in the form a terminal may show (ShownText).
std::string CheckText(std::string_view source, std::string_view format,
                      const std::vector<fat::Finding>& findings);

// [{"kind": "chain", "message": "...", "paths": ["F1.BIN"]}, ...]: an empty list for a whole
// volume.
std::string CheckJson(const std::vector<fat::Finding>& findings);

}  // namespace tvl::check
