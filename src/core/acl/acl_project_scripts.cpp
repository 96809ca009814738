// Scripts (^BATCH blocks, ACL's own) and flows (^FLOW blocks, the application's) of the project
// file: listing, reading, saving and deleting.
#include <algorithm>
#include <iostream>

#include "core/acl/acl_project_file_writer.h"
#include "core/acl/acl_project_lines.h"
#include "core/acl/acl_project_parser.h"
#include "core/acl/acl_project_rewrite.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;
using acl_project_lines::isHeaderLine;
using acl_project_lines::trimmed;

// The run of spaces concerns only what is written; the pattern in flows() takes one or more
// whitespace characters, so "^FLOW X" is recognised as well.
constexpr std::string_view kFlowHeaderPrefix = "^FLOW     ";
constexpr std::string_view kFolderLinePrefix = "[PARENT_FOLDER_ID]";

// The two block kinds: the keyword that starts their header and the name it carries.
struct BlockKind {
    std::string_view keyword;
    // Held by reference, so the pattern must outlive the kind; scripts() and flows() keep both as
    // function statics for that reason.
    const ConfigRegex& pattern;

    // Gives a name only when whitespace and some text follow the keyword: "^BATCH Load" gives
    // "Load", while "^BATCH" and "^BATCHES x" give none although both pass the prefix test. The
    // pattern is anchored at the start, so callers hand in trimmed lines.
    std::optional<std::string> nameOf(std::string_view line) const {
        if (!config_text::startsWith(line, keyword)) return std::nullopt;
        const auto match = pattern.search(line);
        if (!match) return std::nullopt;
        std::string name = config_text::trim(*match->group(1));
        if (name.empty()) return std::nullopt;
        return name;
    }
};

const BlockKind& scripts() {
    static const ConfigRegex pattern(R"(^\^BATCH\s+(.+)$)");
    static const BlockKind kind{"^BATCH", pattern};
    return kind;
}

const BlockKind& flows() {
    static const ConfigRegex pattern(R"(^\^FLOW\s+(.+))");
    static const BlockKind kind{"^FLOW", pattern};
    return kind;
}

struct BlockSpan {
    std::size_t header = 0;
    std::size_t end = 0;  // the first line after the block
};

// The first block of the kind and name: from its header to the next non-empty "^" line.
std::optional<BlockSpan> findBlock(const std::vector<std::string>& lines, const BlockKind& kind,
                                   const std::string& name) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // An empty optional differs from any string, so lines that are no header of this kind are
        // skipped here too. The comparison is exact, including case.
        if (kind.nameOf(trimmed(lines[i])) != name) continue;
        // The search for the end starts one line below the header, otherwise the header would be
        // found as its own end.
        return BlockSpan{i, acl_project_lines::nextHeaderLine(lines, i + 1)};
    }
    return std::nullopt;
}

bool fileMissing(const std::string& path) {
    return acl_project_lines::reportMissing(path, "Error: ACL file does not exist: ");
}

// A name with a line break would end its header line and put its rest into the file as lines
// of their own.
bool nameIsStorable(const std::string& name, const char* what) {
    // Saving needs this check because the name is written into a header line; reading and deleting
    // only compare the name with headers that are already there.
    if (name.find_first_of("\r\n") == std::string::npos) return true;
    std::cout << "Error saving " << what << ": the name must not contain a line break" << '\n';
    return false;
}

// Collects the names of one block kind from the active file. A missing file gives an empty list
// after its message; exceptions are left to the two public callers, which print them under their
// own wording.
std::vector<std::string> listNames(const std::string& projectPath, const BlockKind& kind, const char* excluded) {
    const std::string active = AclProjectParser::getActiveAclFilePath(projectPath);
    if (fileMissing(active)) return {};
    std::vector<std::string> names;
    for (const auto& line : acl_project_lines::readStreamingLines(active)) {
        auto name = kind.nameOf(trimmed(line));
        // The null test has to come first, since comparing a std::string with a null pointer is
        // undefined. Flows pass null because they hide no name.
        if (name && (excluded == nullptr || *name != excluded)) names.push_back(std::move(*name));
    }
    // Plain string order puts "Zeta" before "alpha". Duplicates are not merged, so two blocks of
    // the same name give two entries.
    std::sort(names.begin(), names.end());
    return names;
}

// Removes the header together with its body. Only the first block of the name goes; a later one
// with the same name stays and is what the next call would find.
bool deleteBlock(const std::string& projectPath, const BlockKind& kind, const std::string& name, const char* doing) {
    return acl_project_rewrite::rewriteWholeRead(
        projectPath, doing,
        [&](std::vector<std::string>& lines) {
            const auto block = findBlock(lines, kind, name);
            // An unknown name leaves the file unwritten, and the caller gets false.
            if (!block) return false;
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(block->header),
                        lines.begin() + static_cast<std::ptrdiff_t>(block->end));
            return true;
        },
        acl_project_rewrite::LineEnds::afterEach);
}

// The body of the first block of that name, raw lines joined with LF; none when the block is
// missing or empty. Flow blocks skip blank and folder lines and answer their storage line at once.
std::optional<std::string> blockBody(const std::vector<std::string>& lines, const BlockKind& kind,
                                     const std::string& name, bool flowBlock) {
    std::string collected;
    bool collecting = false;
    for (const auto& raw : lines) {
        const std::string_view line = trimmed(raw);
        const auto header = kind.nameOf(line);
        // Tests run on the trimmed line, but the raw line is what gets collected below, so a
        // script keeps its indentation.
        if (header == name) {
            collected.clear();
            collecting = true;
            continue;
        }
        if (!collecting) continue;
        if (header) break;
        // A line like "^BATCH" without a name lands here. The test must stand before the
        // isHeaderLine one, which could otherwise take the "^" as the end of the body.
        if (config_text::startsWith(line, kind.keyword)) continue;  // not a header: passed over
        if (isHeaderLine(line)) break;
        if (flowBlock) {
            if (line.empty() || config_text::startsWith(line, kFolderLinePrefix)) continue;
            // The cut is a fixed two characters, not the length of the prefix, and must stay in
            // step with the erase in stripFlowJsonStoragePrefix.
            if (config_text::startsWith(line, AclProjectParser::kFlowStoragePrefix)) return std::string(line.substr(2));
        }
        collected += raw;
        collected += '\n';
    }
    // This tests the collected text, not the number of visible characters: a script body of one
    // blank line has collected a single LF and comes back as an empty string, not as none.
    if (collected.empty()) return std::nullopt;
    // Drops the LF added after the last line, so the lines "a" and "b" give "a", LF, "b".
    collected.pop_back();
    return collected;
}

}  // namespace

std::vector<std::string> AclProjectParser::getScriptNames(const std::string& projectPath) {
    try {
        // The generated batch is hidden from the listing only; getScriptContent and deleteScript
        // still reach it when given its name.
        return listNames(projectPath, scripts(), kGeneratedBatchName);
    } catch (const std::exception& error) {
        std::cout << "Error getting script names: " << error.what() << '\n';
        return {};
    }
}

std::vector<std::string> AclProjectParser::getFlowNames(const std::string& projectPath) {
    try {
        return listNames(projectPath, flows(), nullptr);
    } catch (const std::exception& error) {
        std::cout << "Error getting flow names: " << error.what() << '\n';
        return {};
    }
}

std::optional<std::string> AclProjectParser::getScriptContent(const std::string& projectPath,
                                                              const std::string& scriptName) {
    try {
        // Reading takes its path from getActiveAclFilePath, while saving and deleting go through
        // writtenFilePath. Keep both rules in mind when changing either.
        const std::string active = getActiveAclFilePath(projectPath);
        if (fileMissing(active)) return std::nullopt;
        return blockBody(acl_project_lines::readWholeLines(active), scripts(), scriptName, false);
    } catch (const std::exception& error) {
        std::cout << "Error reading script " << scriptName << ": " << error.what() << '\n';
        return std::nullopt;
    }
}

// Replaces the body of the first block with this name, or appends a new block at the end of the
// lines. The name is checked before the file is read, so a refused name changes nothing.
bool AclProjectParser::saveScript(const std::string& projectPath, const std::string& scriptName,
                                  const std::string& content) {
    if (!nameIsStorable(scriptName, "script")) return false;
    return acl_project_rewrite::rewriteWholeRead(projectPath, "saving script", [&](std::vector<std::string>& lines) {
        const auto contentLines = acl_project_lines::splitAtLineFeeds(content);
        if (const auto block = findBlock(lines, scripts(), scriptName)) {
            // The old header line stays as it was; everything up to the next header is the body.
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(block->header + 1),
                        lines.begin() + static_cast<std::ptrdiff_t>(block->end));
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(block->header + 1), contentLines.begin(),
                         contentLines.end());
        } else {
            lines.push_back("^BATCH " + scriptName);
            lines.insert(lines.end(), contentLines.begin(), contentLines.end());
        }
        return true;
    });
}

bool AclProjectParser::deleteScript(const std::string& projectPath, const std::string& scriptName) {
    return deleteBlock(projectPath, scripts(), scriptName, "deleting script");
}

bool AclProjectParser::deleteFlow(const std::string& projectPath, const std::string& flowName) {
    return deleteBlock(projectPath, flows(), flowName, "deleting flow");
}

// Writes a flow as exactly three lines: header, folder and storage line. Unlike saveScript it
// rewrites the header too, and of the old body only the folder id survives. It does its own
// reading and writing instead of using rewriteWholeRead, because it needs raw lines and the retry
// on a locked file.
bool AclProjectParser::saveFlow(const std::string& projectPath, const std::string& flowName,
                                const std::string& flowJson) {
    try {
        if (!nameIsStorable(flowName, "flow")) return false;
        const std::string path = acl_project_lines::writtenFilePath(projectPath);
        if (fileMissing(path)) return false;
        // Raw lines: a file in a single-byte code page comes back unchanged outside the flow block.
        const auto lines = acl_project_lines::readStreamingLines(path, false);
        std::string json;
        json.reserve(flowJson.size());
        // The document must fit on one line, since blockBody answers with a single storage line.
        // Breaks between JSON tokens are mere whitespace, and breaks inside strings are escaped in
        // valid JSON, so neither loses content.
        for (char c : flowJson) {
            if (c != '\r' && c != '\n') json += c;
        }
        // Used for a new flow, and for an old one without a readable folder line directly below
        // its header.
        std::string folderId = "0";
        std::vector<std::string> rebuilt;
        const auto block = findBlock(lines, flows(), flowName);
        if (block) {
            static const ConfigRegex folderLine(R"(^\[PARENT_FOLDER_ID\]\s+(.+)$)");
            // The header may be the last line of the file, and then there is nothing below it to
            // look at.
            if (block->header + 1 < lines.size()) {
                if (auto match = folderLine.search(trimmed(lines[block->header + 1]))) {
                    folderId = config_text::trim(*match->group(1));
                }
            }
            rebuilt.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(block->header));
        } else {
            rebuilt = lines;
        }
        rebuilt.push_back(std::string(kFlowHeaderPrefix) + flowName);
        rebuilt.push_back(std::string(kFolderLinePrefix) + " " + folderId);
        rebuilt.push_back(std::string(kFlowStoragePrefix) + json);
        // Putting the tail back here keeps the flow at its old place among its neighbours. A new
        // flow has no tail to add, because rebuilt already started as a copy of all lines.
        if (block) rebuilt.insert(rebuilt.end(), lines.begin() + static_cast<std::ptrdiff_t>(block->end), lines.end());
        const auto result = AclProjectFileWriter::writeWithLockRetry(path, acl_project_lines::joinLinesEachEnded(rebuilt));
        // Tested before the general failure so that a locked file gets advice the user can act on.
        if (result.outcome == AclProjectFileWriter::Outcome::locked) {
            std::cout << "Error saving flow: File is locked by another process (likely ACL is running). Please close "
                         "ACL and try again."
                      << '\n';
        } else if (!result.ok()) {
            std::cout << "Error saving flow: " << result.error << '\n';
        }
        return result.ok();
    } catch (const std::exception& error) {
        std::cout << "Error saving flow: " << error.what() << '\n';
        return false;
    }
}

std::optional<std::string> AclProjectParser::getFlowJson(const std::string& projectPath, const std::string& flowName) {
    try {
        const std::string active = getActiveAclFilePath(projectPath);
        if (fileMissing(active)) return std::nullopt;
        // Without a storage line the remaining body lines come back joined and unchecked; whether
        // they are JSON shows only in decodeFlowJsonString.
        return blockBody(acl_project_lines::readStreamingLines(active), flows(), flowName, true);
    } catch (const std::exception& error) {
        std::cout << "Error reading flow " << flowName << ": " << error.what() << '\n';
        return std::nullopt;
    }
}

std::string AclProjectParser::stripFlowJsonStoragePrefix(std::string_view text) {
    // Trimming comes first, or leading blanks would hide the prefix. Text without the prefix is
    // returned merely trimmed.
    std::string out = config_text::trim(text);
    if (config_text::startsWith(out, kFlowStoragePrefix)) out.erase(0, 2);
    return out;
}

// Parses strictly first and repairs control characters only after a parse error, so a valid
// document is never altered. JSON library errors and non-object documents both reach the caller as
// FernhollowException.
nlohmann::ordered_json AclProjectParser::decodeFlowJsonString(std::string_view text) {
    const std::string stripped = stripFlowJsonStoragePrefix(text);
    nlohmann::ordered_json document;
    try {
        document = nlohmann::ordered_json::parse(stripped);
    } catch (const nlohmann::json::parse_error&) {
        try {
            document = nlohmann::ordered_json::parse(sanitizeJsonControlCharsInStrings(stripped));
        } catch (const nlohmann::json::exception& error) {
            throw FernhollowException(std::string("Invalid flow document: ") + error.what());
        }
    } catch (const nlohmann::json::exception& error) {  // a number out of range, say
        throw FernhollowException(std::string("Invalid flow document: ") + error.what());
    }
    // Valid JSON such as [1] or 3 parses without error but has no keys to look up, so it is
    // refused here.
    if (!document.is_object()) throw FernhollowException("Invalid flow document: not a JSON object");
    return document;
}

std::string AclProjectParser::sanitizeJsonControlCharsInStrings(std::string_view text) {
    // Control characters are single bytes in UTF-8 and never part of a longer sequence, so a
    // walk over bytes sees every one of them.
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        // The character after a backslash is copied without being looked at, so an escaped quote
        // does not end the string.
        if (escaped) {
            out += c;
            escaped = false;
        } else if (inString && c == '\\') {
            out += c;
            escaped = true;
        } else if (c == '"') {
            out += c;
            inString = !inString;
        } else if (inString && c == '\n') {
            // Inside a string a raw line feed becomes its escape and other control characters
            // vanish: a, LF, b, TAB, c turns into a\nbc. The cast in the next test matters where
            // char is signed: UTF-8 bytes from 0x80 up would be negative there, count as below 32
            // and be lost.
            out += "\\n";
        } else if (inString && static_cast<unsigned char>(c) < 32) {
            // dropped
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace fernhollow
