#include "core/importers/import_column_names.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/sql_utils/generator_text.h"

namespace fernhollow {

namespace import_column_names_detail {

// Letters and digits of any script are a name's own; spaces, punctuation and symbols between them
// (ASCII, the Latin-1 signs, no-break and other spaces, dashes and quotes) are not.
bool isNameCodePoint(char32_t cp) {
    if (cp < 0x80) return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '_';
    if (cp <= 0xBF || cp == 0xD7 || cp == 0xF7) return false;
    if (cp >= 0x2000 && cp <= 0x206F) return false;  // general punctuation and spaces
    if (cp >= 0x3000 && cp <= 0x303F) return false;  // CJK spaces and punctuation
    return cp != 0xFEFF;
}

// identifierToken for column names: the same, with every script's letters kept.
std::string columnNameToken(const std::string& text) {
    const std::string trimmed = gentext::trim(text);
    std::string out;
    for (std::size_t i = 0; i < trimmed.size();) {
        const auto lead = static_cast<unsigned char>(trimmed[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t cp = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        for (std::size_t k = 1; k < length && i + k < trimmed.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(trimmed[i + k]) & 0x3F);
        if (isNameCodePoint(cp)) {
            out.append(trimmed, i, length);
        } else if (!out.empty() && out.back() != '_') {
            out += '_';
        }
        i += length;
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    while (!out.empty() && out.front() == '_') out.erase(0, 1);
    return out;
}

std::string sanitized(const std::string& header, std::size_t position) {
    const std::string fallback = "Column_" + std::to_string(position + 1);
    std::string out = columnNameToken(header);
    if (out.empty()) return fallback;
    if (out.front() >= '0' && out.front() <= '9') out = "c_" + out;
    return out;
}

}  // namespace import_column_names_detail

bool headerNamesNothing(const std::string& header) { return import_column_names_detail::columnNameToken(header).empty(); }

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
    for (std::size_t i = 0; i < names.size(); ++i) out.push_back(import_column_names_detail::sanitized(names[i], i));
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
