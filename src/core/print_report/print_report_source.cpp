/*
 * Turns a report path into text, optionally cut to its first lines. A PDF, told by its ending in
 * any case, goes to the extractor with the line limit; another file is read whole, made UTF-8 and
 * cut last.
 */
#include "core/print_report/print_report_source.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/print_report/pdf_report_text_extractor.h"
#include "core/utils/fernhollow_exception.h"
#include "core/utils/utf8_text.h"

namespace fernhollow {

bool isPdfReportPath(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".pdf";
}

std::string readPrintReportSourceFile(const std::string& path, std::optional<int> maxLines) {
    if (isPdfReportPath(path)) {
        return extractTextFromPdfFile(path, maxLines);
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) throw FernhollowException("File not found: " + path);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FernhollowException("Could not read " + path);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Bytes that are not valid UTF-8 are read as Latin-1, so a lone E9 becomes "é".
    std::string text = isValidUtf8(bytes) ? std::move(bytes) : latin1ToUtf8(bytes);
    if (maxLines && *maxLines > 0) {
        // The last newline is cut too: "a\nb\nc" with a limit of 2 stops at offset 3, giving
        // "a\nb".
        std::size_t at = 0;
        for (int line = 0; line < *maxLines; ++line) {
            at = text.find('\n', at);
            if (at == std::string::npos) return text;
            if (line + 1 < *maxLines) ++at;
        }
        text.resize(at);
    }
    return text;
}

}  // namespace fernhollow
