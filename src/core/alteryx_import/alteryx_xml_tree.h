#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fernhollow {

// A whole XML text read into an element tree: the small document model the workflow import
// walks. Names are local names (any prefix dropped); text and character data are kept in order
// between the child elements.
struct AlteryxXmlElement {
    struct Content {
        std::string text;                            // set when element is null
        std::unique_ptr<AlteryxXmlElement> element;  // set for a child element
    };

    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<Content> content;
    bool selfClosing = false;  // written as <name/> in the text

    const std::string* attribute(std::string_view attributeName) const;
    // Direct child elements only.
    const AlteryxXmlElement* firstChild(std::string_view childName) const;
    std::vector<const AlteryxXmlElement*> children(std::string_view childName) const;
    std::vector<const AlteryxXmlElement*> childElements() const;
    // Every descendant element of that name, any depth, in document order.
    std::vector<const AlteryxXmlElement*> descendants(std::string_view descendantName) const;
    // All text and character data below the element.
    std::string text() const;
    // The element written back as XML, special characters as entities.
    std::string toXml() const;
};

class AlteryxXmlTree {
public:
    AlteryxXmlTree() = delete;

    // Deeper nesting than this is refused rather than walked (a hostile file must not exhaust
    // the stack of the recursive readers).
    static constexpr std::size_t kMaxDepth = 256;

    // The root element. Throws std::runtime_error "<what>: <reason> at line <n>" for malformed
    // or too deeply nested markup.
    // `firstLine` is the line number the text starts on in its file.
    static std::unique_ptr<AlteryxXmlElement> parse(std::string_view text, const std::string& what,
                                                    std::size_t firstLine = 1);
};

}  // namespace fernhollow
