/*
 * Turns a check's findings into the text or JSON that the command prints; both functions build a
 * string and write nothing themselves.
 */
#include "check/check_report.hpp"

#include <nlohmann/json.hpp>

#include "shared/messages.hpp"

namespace tvl::check {

std::string CheckText(std::string_view source, std::string_view format,
                      const std::vector<fat::Finding>& findings) {
    std::string text;
    for (const fat::Finding& finding : findings) text += ShownText(finding.message) + "\n";
    std::string verdict = std::string(source) + ": " + std::string(format);
    verdict +=
        findings.empty() ? ", whole" : ", damaged (" + Counted(findings.size(), "finding") + ")";
    return text + ShownText(verdict) + "\n";
}

std::string CheckJson(const std::vector<fat::Finding>& findings) {
    // Made an array at once, as a default JSON value would print as null for no findings instead
    // of [].
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const fat::Finding& finding : findings)
        list.push_back({{"kind", fat::FindingKindName(finding.kind)},
                        {"message", finding.message},
                        {"paths", finding.paths}});
    // Bytes that are not UTF-8 become U+FFFD here; the default handler would throw on them.
    return list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace tvl::check
