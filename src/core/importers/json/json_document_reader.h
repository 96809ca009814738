#pragma once

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace fernhollow {

// Text that is not JSON; the message is the reader's own.
class JsonSyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes a JSON document keeping key order. A number that a binary double would change (an
// integer beyond 64 bits, or more than 15 significant digits) is kept as the text written in the
// document, so no digit is lost on its way to a table. Throws JsonSyntaxError.
nlohmann::ordered_json readJsonDocument(const std::string& text);

// The file's bytes as text: UTF-8 when they are valid UTF-8, else read as Latin-1, the way the
// preview and the import both read it. Throws when the file cannot be read.
std::string readJsonFileText(const std::string& path);

}  // namespace fernhollow
