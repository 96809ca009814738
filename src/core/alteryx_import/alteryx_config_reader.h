#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/records/acl_field.h"

namespace fernhollow {

// Reads settings out of a tool's configuration text (its Configuration, MetaInfo and
// EngineSettings elements one after the other). Nothing here fails: a missing or unreadable
// setting is none, false or an empty list, and the mappings turn that into defaults and notes.
// Tag and attribute names are plain words of the code; matching ignores letter case unless a
// function says otherwise.
class AlteryxConfigReader {
public:
    AlteryxConfigReader() = delete;

    using ConfigText = std::optional<std::string>;

    // Text of the first `tag` element (exact name, any depth) that has text, CDATA unwrapped;
    // falls back to the raw text of the first <tag ...>...</tag> (which may be empty).
    static std::optional<std::string> tagText(const ConfigText& configXml, std::string_view tag);
    // Value of `attribute` on the first start tag beginning with `tag` that has it, as written.
    static std::optional<std::string> attribute(const ConfigText& configXml, std::string_view tag,
                                                std::string_view attribute);
    // value="True"/"true"/"1" on the tag, else its text is "true" or "1".
    static bool flagTrue(const ConfigText& configXml, std::string_view tag);
    // Trimmed text of <Value name="name">...</Value>; the name is matched literally.
    static std::optional<std::string> valueNamed(const ConfigText& configXml, std::string_view name);
    static bool valueIsTrue(const ConfigText& configXml, std::string_view name);

    // (name, type) of every <Field name="..." ... type="..."> in the text, in order.
    static std::vector<std::pair<std::string, std::string>> metaInfoFields(const ConfigText& configXml);
    static std::vector<AclField> aclFieldsFromMetaInfo(const std::vector<std::pair<std::string, std::string>>& fields);
    static AclField alteryxMetaToAclField(const std::string& name, const std::string& type, int index);

    // The value of name="..." in the attribute text of one start tag (after a word boundary).
    static std::optional<std::string> attributeValue(std::string_view attributes, std::string_view name);

    // The pattern text that matches `literal` as it stands.
    static std::string escapePattern(std::string_view literal);
};

}  // namespace fernhollow
