/*
 * Reads single settings and field lists out of configuration text and maps field types to ACL
 * field definitions. Lookups build a pattern from the caller's tag or attribute name, escaped so
 * that it matches literally; tagText tries an XML parse first and turns to a pattern only when
 * that gives no text. Field lists pass from metaInfoFields, as name and type pairs, through
 * aclFieldsFromMetaInfo to alteryxMetaToAclField, which takes the first fitting entry of
 * kTypeRules. Nothing is remembered between calls.
 */
#include "core/alteryx_import/alteryx_config_reader.h"

#include "core/alteryx_import/alteryx_field_sanitize.h"
#include "core/alteryx_import/alteryx_xml_tree.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

using config_text::contains;
using config_text::toLower;
using config_text::trim;

bool hasText(const AlteryxConfigReader::ConfigText& configXml) {
    return configXml.has_value() && !configXml->empty();
}

struct TypeRule {
    // Expects the type already in lower case; the comparisons do not fold case themselves.
    bool (*test)(const std::string& lowerType);
    const char* category;
    int length;
    std::optional<int> decimals;
};

// The first rule that passes wins. "datetime" needs both words, while "date" must match exactly,
// and a type that fits no rule, such as "time", becomes Character in alteryxMetaToAclField.
const TypeRule kTypeRules[] = {
    {[](const std::string& t) { return contains(t, "date") && contains(t, "time"); }, "Datetime", 20, std::nullopt},
    {[](const std::string& t) { return t == "date"; }, "Date", 10, std::nullopt},
    {[](const std::string& t) {
         // Substring tests cover the sized variants: "int16" and "int64" both pass through "int".
         for (const char* part : {"int", "double", "float", "fixeddecimal", "byte"}) {
             if (contains(t, part)) return true;
         }
         return false;
     },
     "Numeric", 24, 2},
    {[](const std::string& t) { return t == "bool" || t == "boolean"; }, "Logical", 1, std::nullopt},
};

}  // namespace

// Puts a backslash before ASCII punctuation and control characters, so "a.b" becomes "a\.b". Bytes
// from 0x80 up pass unchanged, because a backslash between them would split a UTF-8 character.
std::string AlteryxConfigReader::escapePattern(std::string_view literal) {
    std::string out;
    for (char c : literal) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           static_cast<unsigned char>(c) >= 0x80 || c == ' ' || c == '_';
        if (!plain) out += '\\';
        out += c;
    }
    return out;
}

std::optional<std::string> AlteryxConfigReader::tagText(const ConfigText& configXml, std::string_view tag) {
    if (!hasText(configXml)) return std::nullopt;
    try {
        // The added root element is needed because XML allows one top element and the text may
        // hold several side by side.
        const auto root = AlteryxXmlTree::parse("<root>" + *configXml + "</root>", "configuration");
        for (const AlteryxXmlElement* element : root->descendants(tag)) {
            const std::string text = trim(element->text());
            if (!text.empty()) return AlteryxFieldSanitize::unwrapCdata(text);
        }
    } catch (const std::exception&) {
        // falls back to the raw text below
    }
    const std::string name = escapePattern(tag);
    // Reached when the parse throws and also when no matching element has text. The lazy group
    // ends at the first closing tag and may span line breaks.
    const ConfigRegex raw("<" + name + "[^>]*>([\\s\\S]*?)</" + name + ">", true);
    const auto match = raw.search(*configXml);
    if (!match) return std::nullopt;
    // The raw text has not been through the XML parser, so its entities are decoded here.
    return AlteryxFieldSanitize::unwrapCdata(AlteryxFieldSanitize::decodeXmlEntities(trim(*match->group(1))));
}

std::optional<std::string> AlteryxConfigReader::attribute(const ConfigText& configXml, std::string_view tag,
                                                          std::string_view attributeName) {
    if (!hasText(configXml)) return std::nullopt;
    // Excluding ">" keeps the search inside one start tag, and the word boundary stops "name" from
    // matching within "rename".
    const ConfigRegex regex("<" + escapePattern(tag) + "[^>]*\\b" + escapePattern(attributeName) + "=\"([^\"]*)\"", true);
    const auto match = regex.search(*configXml);
    if (!match) return std::nullopt;
    return match->group(1);
}

std::optional<std::string> AlteryxConfigReader::attributeValue(std::string_view attributes, std::string_view name) {
    const ConfigRegex pattern("\\b" + escapePattern(name) + "=\"([^\"]*)\"", true);
    const auto match = pattern.search(attributes);
    if (!match) return std::nullopt;
    return match->group(1);
}

bool AlteryxConfigReader::flagTrue(const ConfigText& configXml, std::string_view tag) {
    if (!hasText(configXml)) return false;
    // Letter case is ignored for the tag but not for the value, so value="TRUE" does not match
    // here. A failed match is not final: the element's text is tried next, in lower case.
    const ConfigRegex regex("<" + escapePattern(tag) + "[^>]*\\bvalue=\"(?-i:True|true|1)\"", true);
    if (regex.matches(*configXml)) return true;
    const auto text = tagText(configXml, tag);
    if (!text) return false;
    const std::string value = toLower(trim(*text));
    return value == "true" || value == "1";
}

std::optional<std::string> AlteryxConfigReader::valueNamed(const ConfigText& configXml, std::string_view name) {
    if (!hasText(configXml)) return std::nullopt;
    // The text may not contain "<", so a value with child elements or a CDATA section gives none.
    const ConfigRegex regex("<Value\\s+name=\"" + escapePattern(name) + "\">([^<]*)</Value>", true);
    const auto match = regex.search(*configXml);
    if (!match) return std::nullopt;
    return trim(*match->group(1));
}

bool AlteryxConfigReader::valueIsTrue(const ConfigText& configXml, std::string_view name) {
    const auto value = valueNamed(configXml, name);
    if (!value) return false;
    const std::string lower = toLower(*value);
    return lower == "true" || lower == "1";
}

std::vector<std::pair<std::string, std::string>> AlteryxConfigReader::metaInfoFields(const ConfigText& configXml) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!hasText(configXml)) return out;
    static const ConfigRegex field(R"re(<Field\s+name="([^"]+)"[^>]*\btype="([^"]+)")re", true);
    std::size_t offset = 0;
    while (const auto match = field.search(*configXml, offset)) {
        out.emplace_back(*match->group(1), *match->group(2));
        // Resuming at the end of the match keeps the fields in document order and moves the search
        // forward.
        offset = match->end;
    }
    return out;
}

std::vector<AclField> AlteryxConfigReader::aclFieldsFromMetaInfo(
    const std::vector<std::pair<std::string, std::string>>& fields) {
    std::vector<AclField> out;
    out.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        out.push_back(alteryxMetaToAclField(fields[i].first, fields[i].second, static_cast<int>(i)));
    }
    return out;
}

// The index counts from zero and is passed on plus one: type "Int32" at index 0 gives Numeric, 1,
// length 24, 2 decimals.
AclField AlteryxConfigReader::alteryxMetaToAclField(const std::string& name, const std::string& type, int index) {
    const std::string lower = toLower(type);
    for (const TypeRule& rule : kTypeRules) {
        if (rule.test(lower)) {
            return AclField(AlteryxFieldSanitize::fieldName(name), rule.category, index + 1, rule.length, rule.decimals);
        }
    }
    return AclField(AlteryxFieldSanitize::fieldName(name), "Character", index + 1, 255);
}

}  // namespace fernhollow
