/*
 * Reads what a sheet's cells refer to outside the sheet itself: the workbook with its
 * relationships, the number formats of cell styles, and the shared strings. Each reader hands an
 * XmlEventReader a set of lambdas that capture local variables, so a parse is a small state
 * machine over start, end and text events. The relationships must be parsed before the workbook,
 * because a sheet element names its part only by relationship id. The workbook and its
 * relationships are read whole, while styles and shared strings are streamed in chunks, which lets
 * the strings reader end early. The paths kept in the index fit the `path` parameters of the other
 * two readers.
 */
#include "core/importers/excel/xlsx_workbook_parts.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "core/importers/excel/xlsx_sheet_reader.h"
#include "core/importers/excel/xml_event_reader.h"
#include "core/sql_utils/generator_text.h"

namespace fernhollow {

namespace {

using Attribute = XmlEventReader::Attribute;

// Copies the value, because the views point into expat's memory and hold only while the handler
// runs. An absent attribute and an empty one both come back as "".
std::string attr(const Attribute* attrs, std::size_t count, std::string_view name) {
    auto value = XmlEventReader::attribute(attrs, count, name);
    return value ? std::string(*value) : std::string();
}

// Compares only the tail of the type URI, so the namespace in front of it does not matter. The
// slash in the suffix keeps the match to a whole last segment: a type ending in "/chartsheet" does
// not pass for "/worksheet".
bool endsWithType(const std::string& type, std::string_view suffix) {
    return config_text::endsWith(gentext::replaceAll(type, "\\", "/"), suffix);
}

// The whole text goes in as the last chunk, so an element left open throws here. Handlers may
// capture the caller's locals by reference, since parsing is over when this returns.
void parseWhole(const std::string& text, const std::string& part, XmlEventReader::Handlers handlers) {
    XmlEventReader reader(std::move(handlers));
    reader.partName = part;
    reader.feed(text, true);
}

int toInt(const std::string& text, int fallback) {
    try {
        std::size_t used = 0;
        const long value = std::stol(text, &used);
        // The number must take up the whole text: "12" gives 12, while "12px" and "-3" give the
        // fallback. Empty text and values too large for long make std::stol throw, which ends in
        // the fallback too.
        if (used != text.size() || value < 0 || value > std::numeric_limits<int>::max()) return fallback;
        return static_cast<int>(value);
    } catch (const std::exception&) {
        return fallback;
    }
}

}  // namespace

XlsxWorkbookIndex XlsxWorkbookIndex::read(const XlsxArchive& archive) {
    const std::string relsPath = "xl/_rels/workbook.xml.rels";
    const std::string rels = archive.readText(relsPath);
    const std::string workbook = archive.readText("xl/workbook.xml");

    struct Relationship {
        std::string type, target;
    };
    std::map<std::string, Relationship> relationships;
    // The map sorts by id, so this list keeps document order for the searches below. A repeated id
    // keeps its first position but takes the type and target of its last occurrence.
    std::vector<std::string> order;
    parseWhole(rels, relsPath, {[&](std::string_view name, const Attribute* attrs, std::size_t count) {
                                    if (name != "Relationship") return;
                                    const std::string id = attr(attrs, count, "Id");
                                    if (id.empty()) return;
                                    if (!relationships.count(id)) order.push_back(id);
                                    relationships[id] = {attr(attrs, count, "Type"), attr(attrs, count, "Target")};
                                },
                                nullptr, nullptr});
    XlsxWorkbookIndex index;
    // The first match in document order wins. Without one, the default path set in the struct
    // stays, and the same goes for the styles below.
    for (const std::string& id : order) {
        const Relationship& rel = relationships[id];
        if (endsWithType(rel.type, "/sharedStrings")) {
            index.sharedStringsPath = resolveWorkbookTarget(rel.target);
            break;
        }
    }
    for (const std::string& id : order) {
        const Relationship& rel = relationships[id];
        if (endsWithType(rel.type, "/styles")) {
            index.stylesPath = resolveWorkbookTarget(rel.target);
            break;
        }
    }
    parseWhole(workbook, "xl/workbook.xml",
               {[&](std::string_view name, const Attribute* attrs, std::size_t count) {
                    if (name == "workbookPr") {
                        // An xsd:boolean ("1", "true", " true "...). Only a workbookPr that says
                        // so counts: extensions (x14:workbookPr) carry other properties.
                        if (const auto value = XmlEventReader::attribute(attrs, count, "date1904")) {
                            const std::string flag = gentext::toLower(gentext::trim(std::string(*value)));
                            index.date1904 = flag == "1" || flag == "true";
                        }
                        return;
                    }
                    if (name != "sheet") return;
                    const std::string sheetName = attr(attrs, count, "name");
                    // The attribute is written r:id in the workbook, but the reader strips
                    // prefixes, so it is looked up as "id". The separate sheetId attribute has
                    // another local name and is not picked up.
                    auto found = relationships.find(attr(attrs, count, "id"));
                    if (sheetName.empty() || found == relationships.end()) return;
                    if (!endsWithType(found->second.type, "/worksheet")) return;
                    index.sheetNames.push_back(sheetName);
                    const std::string state = attr(attrs, count, "state");
                    // A hidden sheet is listed here in addition to sheetNames, not instead of it.
                    if (state == "hidden" || state == "veryHidden") index.hiddenSheets.push_back(sheetName);
                    index.sheetPaths[sheetName] = resolveWorkbookTarget(found->second.target);
                },
                nullptr, nullptr});
    return index;
}

// The id is tested first, and for the ids listed here the format code is ignored. Any other id is
// judged by its code: "yyyy-mm-dd hh:mm" has both date and time letters and gives dateTime,
// "[h]:mm" gives time, and "0.00" gives number.
XlsxCellStyles::Kind XlsxCellStyles::kindOfFormat(int numFmtId, const std::string& formatCode) {
    if ((numFmtId >= 14 && numFmtId <= 17) || (numFmtId >= 27 && numFmtId <= 31) || (numFmtId >= 34 && numFmtId <= 36) ||
        (numFmtId >= 50 && numFmtId <= 58))
        return Kind::date;
    if (numFmtId == 22) return Kind::dateTime;
    if ((numFmtId >= 18 && numFmtId <= 21) || numFmtId == 32 || numFmtId == 33 || (numFmtId >= 45 && numFmtId <= 47))
        return Kind::time;
    if (formatCode.empty()) return Kind::number;
    // Date and time letters outside quoted text, escapes and [..] sections (colours, locales);
    // only the first section (positive numbers) counts.
    bool date = false, time = false, minute = false;
    bool quoted = false;
    int bracket = 0;
    for (std::size_t i = 0; i < formatCode.size(); ++i) {
        const char c = formatCode[i];
        if (quoted) {
            quoted = c != '"';
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            // The character after a backslash, "_" or "*" is a literal, a width or a fill, so it
            // is skipped: the d in "0_d" does not make a date. At the end of the code the extra
            // step merely ends the loop.
            ++i;
        } else if (c == '[') {
            ++bracket;
            // Elapsed-time sections such as [h] are times.
            if (i + 1 < formatCode.size() && std::strchr("hHmMsS", formatCode[i + 1])) time = true;
        } else if (c == ']') {
            // Held at zero, because a stray "]" would otherwise take the count below zero and the
            // letters after it would no longer be looked at.
            bracket = std::max(0, bracket - 1);
        } else if (bracket == 0) {
            if (c == ';') break;
            const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (l == 'd' || l == 'y') date = true;
            if (l == 'h' || l == 's') time = true;
            if (l == 'm') minute = true;
        }
    }
    if (date) return time ? Kind::dateTime : Kind::date;
    if (time) return Kind::time;
    // An m can be a month or a minute, so it decides only when no d, y, h or s was found. Then
    // "mmm" is a date, unless a 0 or # anywhere in the code marks it as a number format.
    return minute && formatCode.find('0') == std::string::npos && formatCode.find('#') == std::string::npos ? Kind::date
                                                                                                              : Kind::number;
}

// A style index is the position of an xf inside cellXfs, so exactly one kind is pushed for each
// such xf, even when its format is unknown. The xf elements of cellStyleXfs share the name and
// must not be counted, which inCellXfs ensures.
XlsxCellStyles XlsxCellStyles::read(const XlsxArchive& archive, const std::string& path) {
    XlsxCellStyles styles;
    if (!archive.findEntry(path)) return styles;
    std::map<int, std::string> customFormats;
    bool inCellXfs = false;
    // Goes to 1 at an xf, 2 at a child such as alignment, and back to 0 when the xf closes, so
    // nothing nested in an xf can add a kind.
    int depth = 0;  // inside an xf of cellXfs
    XmlEventReader reader({[&](std::string_view name, const Attribute* attrs, std::size_t count) {
                               if (name == "numFmt") {
                                   // Formats must be known before the xf that uses them, as the
                                   // lookup happens when the xf opens; SpreadsheetML puts numFmts
                                   // ahead of cellXfs. An unreadable id is filed under -1, which
                                   // no xf looks up because its own fallback is 0.
                                   customFormats[toInt(attr(attrs, count, "numFmtId"), -1)] = attr(attrs, count, "formatCode");
                               } else if (name == "cellXfs") {
                                   inCellXfs = true;
                               } else if (inCellXfs && name == "xf" && depth == 0) {
                                   depth = 1;
                                   const int id = toInt(attr(attrs, count, "numFmtId"), 0);
                                   auto custom = customFormats.find(id);
                                   styles.kinds_.push_back(
                                       kindOfFormat(id, custom == customFormats.end() ? std::string() : custom->second));
                               } else if (depth > 0) {
                                   ++depth;
                               }
                           },
                           [&](std::string_view name) {
                               if (name == "cellXfs") inCellXfs = false;
                               if (depth > 0) --depth;
                           },
                           nullptr});
    reader.partName = path;
    archive.streamEntry(path, [&](std::string_view chunk) {
        reader.feed(chunk);
        return true;
    });
    // The empty last chunk tells expat that the input has ended, so a truncated part throws
    // instead of giving a shorter list.
    reader.feed({}, true);
    return styles;
}

XlsxCellStyles::Kind XlsxCellStyles::kindOf(int styleIndex) const {
    // Covers cells with an index past the list as well as a package without a styles part, where
    // the list is empty.
    if (styleIndex < 0 || static_cast<std::size_t>(styleIndex) >= kinds_.size()) return Kind::number;
    return kinds_[static_cast<std::size_t>(styleIndex)];
}

std::vector<std::string> readSharedStrings(const XlsxArchive& archive, const std::string& path, long long upToIndex) {
    std::vector<std::string> strings;
    if (upToIndex < 0) return strings;
    std::string resolved = path;
    // When the package does not hold the given path, the usual location is tried, and if that is
    // absent too the result is empty.
    if (!archive.findEntry(resolved)) {
        resolved = "xl/sharedStrings.xml";
        if (!archive.findEntry(resolved)) return strings;
    }
    bool inItem = false, inText = false;
    int phoneticDepth = 0;
    std::string text;
    // The handlers need the reader they are being built into, so they reach it through this
    // pointer, which has to be set before the first feed.
    XmlEventReader* self = nullptr;
    XmlEventReader reader({[&](std::string_view name, const Attribute*, std::size_t) {
                               if (!inItem) {
                                   if (name == "si") {
                                       inItem = true;
                                       text.clear();
                                   }
                               } else if (name == "rPh" || name == "phoneticPr") {
                                   ++phoneticDepth;
                               } else if (name == "t" && phoneticDepth == 0) {
                                   inText = true;
                               }
                           },
                           [&](std::string_view name) {
                               if (!inItem) return;
                               if (name == "t") {
                                   inText = false;
                               } else if (name == "rPh" || name == "phoneticPr") {
                                   if (phoneticDepth > 0) --phoneticDepth;
                               } else if (name == "si") {
                                   strings.push_back(std::move(text));
                                   // The buffer must be empty after each finished item, because
                                   // the size check after streaming reads it.
                                   text.clear();
                                   inItem = inText = false;
                                   phoneticDepth = 0;
                                   // With upToIndex 4 this stops at the fifth string, when the
                                   // size 5 first exceeds 4.
                                   if (static_cast<long long>(strings.size()) > upToIndex) self->stop();
                               }
                           },
                           [&](std::string_view data) {
                               if (!inText || phoneticDepth != 0) return;
                               text.append(data);
                               // Checked as the text grows, so an oversized item stops the reading
                               // without being collected in full.
                               if (text.size() > kXlsxMaxCellText) self->stop();
                           }});
    self = &reader;
    reader.partName = resolved;
    archive.streamEntry(resolved, [&](std::string_view chunk) {
        reader.feed(chunk);
        return !reader.stopped();
    });
    // Two things can stop the reader, and the leftover text tells them apart: it is empty when
    // enough strings were read and over the limit when an item was too long. The number in the
    // message is the item's zero-based index.
    if (text.size() > kXlsxMaxCellText) {
        throw std::runtime_error(resolved + ": shared string " + std::to_string(strings.size()) + " holds more than " +
                                 std::to_string(kXlsxMaxCellText) + " bytes of text");
    }
    // Does nothing after a stop, so markup past the last wanted string is not checked. Otherwise
    // it makes a truncated part throw.
    reader.feed({}, true);
    return strings;
}

}  // namespace fernhollow
