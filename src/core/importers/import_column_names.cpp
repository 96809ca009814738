#include "core/importers/import_column_names.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/sql_utils/generator_text.h"

namespace fernhollow {

namespace {

std::string sanitized(const std::string& header, std::size_t position) {
    const std::string fallback = "Column_" + std::to_string(position + 1);
    std::string out = identifierToken(header);
    if (out.empty()) return fallback;
    if (out.front() >= '0' && out.front() <= '9') out = "c_" + out;
    return out;
}

}  // namespace

std::string identifierToken(const std::string& text) {
    std::string out;
    for (char c : gentext::trim(text)) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        const char next = word ? c : '_';
        if (next == '_' && !out.empty() && out.back() == '_') continue;
        out += next;
    }
    while (!out.empty() && out.front() == '_') out.erase(0, 1);
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

std::vector<std::string> sanitizeImportColumnNames(const std::vector<std::string>& names, bool caseSensitive) {
    auto key = [caseSensitive](const std::string& name) { return caseSensitive ? name : gentext::toLower(name); };
    std::vector<std::string> out;
    for (std::size_t i = 0; i < names.size(); ++i) out.push_back(sanitized(names[i], i));
    // A suffixed name never takes a name that another column has or gets (a, a, a_2 gives
    // a, a_3, a_2), and the table never has two columns of one name.
    std::set<std::string> taken;
    for (const std::string& name : out) taken.insert(key(name));
    std::map<std::string, int> counts;
    std::set<std::string> given;
    for (std::string& name : out) {
        const std::string base = name;
        int m = ++counts[key(base)];
        if (m == 1 && given.insert(key(base)).second) continue;
        for (m = std::max(m, 2);; ++m) {
            const std::string candidate = base + "_" + std::to_string(m);
            if (taken.count(key(candidate)) || given.count(key(candidate))) continue;
            name = candidate;
            given.insert(key(candidate));
            break;
        }
    }
    return out;
}

}  // namespace fernhollow
