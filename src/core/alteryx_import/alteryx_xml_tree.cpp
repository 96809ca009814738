/*
 * Reads XML text into a tree of owned elements with Expat, searches that tree and writes it back
 * as XML. During parse() the start, text and end handlers grow the tree through a stack of open
 * elements. Namespace prefixes are dropped on the way in, so searches use local names and toXml()
 * writes names without prefixes. Comments and processing instructions have no handler and do not
 * survive. Searches return plain pointers into the tree, valid only while its owner keeps it.
 */
#include "core/alteryx_import/alteryx_xml_tree.h"

#include <stdexcept>

#include <expat.h>

namespace fernhollow {

namespace {

// Expat hands over decoded text, so markup characters must be escaped again on writing. Quotes
// matter only inside attributes, which are written in double quotes: a "b" & c becomes a
// &quot;b&quot; &amp; c there, and a "b" &amp; c in text.
void appendEscaped(std::string& out, std::string_view text, bool inAttribute) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"':
                if (inAttribute) out += "&quot;";
                else out += c;
                break;
            default: out += c;
        }
    }
}

// A content item is either an element or a piece of text, and the element pointer tells which.
// Walking them in order gives the text in document order, nested elements included.
void collectText(const AlteryxXmlElement& element, std::string& out) {
    for (const auto& item : element.content) {
        if (item.element) collectText(*item.element, out);
        else out += item.text;
    }
}

void writeXml(const AlteryxXmlElement& element, std::string& out) {
    out += '<';
    out += element.name;
    for (const auto& [name, value] : element.attributes) {
        out += ' ';
        out += name;
        out += "=\"";
        appendEscaped(out, value, true);
        out += '"';
    }
    // The flag counts only while the element is still empty; one that has gained content gets a
    // full end tag, so nothing is lost.
    if (element.selfClosing && element.content.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    for (const auto& item : element.content) {
        if (item.element) writeXml(*item.element, out);
        else appendEscaped(out, item.text, false);
    }
    out += "</";
    out += element.name;
    out += '>';
}

// Lists matches in document order. A match is searched too, so nested elements of the same name
// both appear, the outer one first; the starting element itself is not tested.
void collectDescendants(const AlteryxXmlElement& element, std::string_view name,
                        std::vector<const AlteryxXmlElement*>& out) {
    for (const auto& item : element.content) {
        if (!item.element) continue;
        if (item.element->name == name) out.push_back(item.element.get());
        collectDescendants(*item.element, name, out);
    }
}

}  // namespace

// Null means the attribute is absent, which differs from a pointer to an empty value. The first
// match wins, which matters because "a:x" and "b:x" are both stored as "x".
const std::string* AlteryxXmlElement::attribute(std::string_view attributeName) const {
    for (const auto& [name, value] : attributes) {
        if (name == attributeName) return &value;
    }
    return nullptr;
}

// Looks at direct children only; descendants() is the search at any depth.
const AlteryxXmlElement* AlteryxXmlElement::firstChild(std::string_view childName) const {
    for (const auto& item : content) {
        if (item.element && item.element->name == childName) return item.element.get();
    }
    return nullptr;
}

std::vector<const AlteryxXmlElement*> AlteryxXmlElement::children(std::string_view childName) const {
    std::vector<const AlteryxXmlElement*> out;
    for (const auto& item : content) {
        if (item.element && item.element->name == childName) out.push_back(item.element.get());
    }
    return out;
}

std::vector<const AlteryxXmlElement*> AlteryxXmlElement::childElements() const {
    std::vector<const AlteryxXmlElement*> out;
    for (const auto& item : content) {
        if (item.element) out.push_back(item.element.get());
    }
    return out;
}

std::vector<const AlteryxXmlElement*> AlteryxXmlElement::descendants(std::string_view descendantName) const {
    std::vector<const AlteryxXmlElement*> out;
    collectDescendants(*this, descendantName, out);
    return out;
}

std::string AlteryxXmlElement::text() const {
    std::string out;
    collectText(*this, out);
    return out;
}

std::string AlteryxXmlElement::toXml() const {
    std::string out;
    writeXml(*this, out);
    return out;
}

namespace {

// Expat directly (not the event reader of the workbook importer): the writer needs to know
// which elements were written as empty-element tags.
struct TreeBuilder {
    XML_Parser parser = nullptr;
    std::unique_ptr<AlteryxXmlElement> root;
    // Root to innermost open element, not owned. The pointers survive growth of the content lists,
    // because each element is held by a unique_ptr and only that pointer moves.
    std::vector<AlteryxXmlElement*> open;
    bool tooDeep = false;

    // "a:b" becomes "b" and "a:b:c" becomes "b:c", while a name with a leading colon stays whole.
    static std::string localName(const char* qualified) {
        const std::string_view name(qualified);
        const std::size_t colon = name.find(':');
        return std::string(colon != std::string_view::npos && colon > 0 ? name.substr(colon + 1) : name);
    }

    static void start(void* data, const XML_Char* name, const XML_Char** attrs) {
        auto* self = static_cast<TreeBuilder*>(data);
        // Checked before the element is added, so exactly kMaxDepth levels are allowed. The limit
        // also bounds the recursion of the functions that walk a parsed tree.
        if (self->open.size() >= AlteryxXmlTree::kMaxDepth) {
            self->tooDeep = true;
            XML_StopParser(self->parser, XML_FALSE);
            return;
        }
        auto element = std::make_unique<AlteryxXmlElement>();
        element->name = localName(name);
        // Expat passes names and values alternately in one array that ends with a null pointer.
        for (std::size_t i = 0; attrs[i]; i += 2) element->attributes.emplace_back(localName(attrs[i]), attrs[i + 1]);
        // Taken before the move below empties the unique_ptr.
        AlteryxXmlElement* raw = element.get();
        if (self->open.empty()) self->root = std::move(element);
        else self->open.back()->content.push_back({{}, std::move(element)});
        self->open.push_back(raw);
    }

    static void end(void* data, const XML_Char*) {
        auto* self = static_cast<TreeBuilder*>(data);
        if (self->open.empty()) return;
        // Expat reports the end of an empty-element tag with no bytes of its own.
        if (XML_GetCurrentByteCount(self->parser) == 0) self->open.back()->selfClosing = true;
        self->open.pop_back();
    }

    static void text(void* data, const XML_Char* chunk, int length) {
        auto* self = static_cast<TreeBuilder*>(data);
        if (self->open.empty()) return;
        auto& content = self->open.back()->content;
        const std::string_view piece(chunk, static_cast<std::size_t>(length));
        // Expat may deliver one run of text in several calls, for instance around an entity or a
        // line break. Joining them leaves a single text item between two elements.
        if (!content.empty() && !content.back().element) content.back().text += piece;
        else content.push_back({std::string(piece), nullptr});
    }
};

}  // namespace

std::unique_ptr<AlteryxXmlElement> AlteryxXmlTree::parse(std::string_view text, const std::string& what,
                                                         std::size_t firstLine) {
    TreeBuilder builder;
    // Naming the encoding here overrides the one in the XML declaration.
    builder.parser = XML_ParserCreate("UTF-8");
    if (!builder.parser) throw std::runtime_error(what + ": cannot create an XML parser");
    XML_SetUserData(builder.parser, &builder);
    XML_SetElementHandler(builder.parser, TreeBuilder::start, TreeBuilder::end);
    XML_SetCharacterDataHandler(builder.parser, TreeBuilder::text);
    // The last argument marks the text as complete, so an element left open is an error and not a
    // wait for more input.
    const XML_Status status = XML_Parse(builder.parser, text.data(), static_cast<int>(text.size()), 1);
    // Error code and line must be read before the parser is freed.
    const XML_Error code = XML_GetErrorCode(builder.parser);
    const auto line = XML_GetCurrentLineNumber(builder.parser) + firstLine - 1;
    XML_ParserFree(builder.parser);
    // Comes before the status check, because stopping the parser also fails the parse and would
    // give only Expat's general message about an aborted parse.
    if (builder.tooDeep) {
        throw std::runtime_error(what + ": elements nested deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    if (status != XML_STATUS_OK) {
        throw std::runtime_error(what + ": " + XML_ErrorString(code) + " at line " + std::to_string(line));
    }
    if (!builder.root) throw std::runtime_error(what + ": no root element");
    // root is a member and not a local variable, so it is not moved on return without the explicit
    // std::move.
    return std::move(builder.root);
}

}  // namespace fernhollow
