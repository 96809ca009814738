#include "core/alteryx_import/alteryx_xml_tree.h"

#include <stdexcept>

#include "core/importers/excel/xml_event_reader.h"

namespace fernhollow {

namespace {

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
    if (element.content.empty()) {
        out += " />";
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

void collectDescendants(const AlteryxXmlElement& element, std::string_view name,
                        std::vector<const AlteryxXmlElement*>& out) {
    for (const auto& item : element.content) {
        if (!item.element) continue;
        if (item.element->name == name) out.push_back(item.element.get());
        collectDescendants(*item.element, name, out);
    }
}

}  // namespace

const std::string* AlteryxXmlElement::attribute(std::string_view attributeName) const {
    for (const auto& [name, value] : attributes) {
        if (name == attributeName) return &value;
    }
    return nullptr;
}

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

std::unique_ptr<AlteryxXmlElement> AlteryxXmlTree::parse(std::string_view text, const std::string& what) {
    std::unique_ptr<AlteryxXmlElement> root;
    std::vector<AlteryxXmlElement*> open;
    bool tooDeep = false;
    XmlEventReader* readerPtr = nullptr;

    XmlEventReader::Handlers handlers;
    handlers.start = [&](std::string_view name, const XmlEventReader::Attribute* attrs, std::size_t count) {
        if (open.size() >= kMaxDepth) {
            tooDeep = true;
            readerPtr->stop();
            return;
        }
        auto element = std::make_unique<AlteryxXmlElement>();
        element->name = std::string(name);
        for (std::size_t i = 0; i < count; ++i) {
            element->attributes.emplace_back(std::string(attrs[i].name), std::string(attrs[i].value));
        }
        AlteryxXmlElement* raw = element.get();
        if (open.empty()) {
            root = std::move(element);
        } else {
            open.back()->content.push_back({{}, std::move(element)});
        }
        open.push_back(raw);
    };
    handlers.end = [&](std::string_view) {
        if (!open.empty()) open.pop_back();
    };
    handlers.text = [&](std::string_view chunk) {
        if (open.empty()) return;
        auto& content = open.back()->content;
        if (!content.empty() && !content.back().element) content.back().text += chunk;
        else content.push_back({std::string(chunk), nullptr});
    };

    XmlEventReader reader(std::move(handlers));
    readerPtr = &reader;
    reader.partName = what;
    reader.feed(text, true);
    if (tooDeep) {
        throw std::runtime_error(what + ": elements nested deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    if (!root) throw std::runtime_error(what + ": no root element");
    return root;
}

}  // namespace fernhollow
