#pragma once

#include <string>
#include <vector>

namespace fernhollow {

// The Export to Delimited configuration text: path|fields|datetime|delimiter|string identifier.
// The delimiter and the string identifier are free text, so "|" and "%" in them are written as
// "%7C" and "%25" and read back; any other text (every stored text of older versions) reads as
// it stands.
struct ExportDelimitedConfig {
    std::string path;                 // folder and base name, without ".del", as typed
    std::vector<std::string> fields;  // empty: all fields
    bool includeDateTime = false;
    std::string delimiter = ",";
    std::string stringIdentifier = "\"";

    // The editor's reading: shorter texts keep the defaults of their missing segments; an empty
    // segment 3 or 4 stays empty.
    static ExportDelimitedConfig parse(const std::string& text);
    std::string toText() const;

    static std::string encodeSegment(const std::string& text);
    static std::string decodeSegment(const std::string& text);
};

}  // namespace fernhollow
