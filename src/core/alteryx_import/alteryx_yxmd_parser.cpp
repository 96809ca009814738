/*
 * Turns the text of an Alteryx workflow into a flat list of tools and a list of connections. The
 * text loses a byte-order mark and leading blanks, becomes an element tree, and is then walked:
 * collectNodes gathers tools out of nested containers, and the connections are read after that.
 * Between the two steps repeated tool ids are renumbered, so ids in the model are unique, while
 * connections keep the ids as written. The helpers read a missing element or attribute as empty or
 * 0, so an incomplete tool does not stop the import.
 */
#include "core/alteryx_import/alteryx_yxmd_parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "core/alteryx_import/alteryx_workflow_error.h"
#include "core/alteryx_import/alteryx_xml_tree.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

using config_text::trim;

// A null element and an absent attribute both give an empty string, so callers can pass on the
// result of a failed lookup without testing it first.
std::string trimmedAttribute(const AlteryxXmlElement* element, std::string_view name) {
    if (!element) return {};
    const std::string* value = element->attribute(name);
    return value ? trim(*value) : std::string();
}

// The whole text must be one finite number, otherwise the coordinate is 0: "12px" leaves
// characters unread and gives 0, and so does "inf".
double coordinate(const AlteryxXmlElement* position, std::string_view name) {
    const std::string text = trimmedAttribute(position, name);
    if (text.empty()) return 0;
    double value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars accepts a minus sign but no plus sign, so "+12.5" is read from its second
    // character.
    if (*begin == '+') ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return 0;
    return value;
}

std::string childText(const AlteryxXmlElement* parent, std::string_view name) {
    const AlteryxXmlElement* child = parent ? parent->firstChild(name) : nullptr;
    return child ? trim(child->text()) : std::string();
}

// Joins the name and the text of an annotation: "Load" and "Sales" give "Load — Sales". When both
// are equal or one is empty, a single one is returned; the default text counts only when
// AnnotationText is blank.
std::string annotationOf(const AlteryxXmlElement* properties) {
    const AlteryxXmlElement* annotation = properties ? properties->firstChild("Annotation") : nullptr;
    if (!annotation) return {};
    const std::string name = childText(annotation, "Name");
    std::string text = childText(annotation, "AnnotationText");
    if (text.empty()) text = childText(annotation, "DefaultAnnotationText");
    if (!name.empty() && !text.empty() && name != text) return name + " — " + text;
    return !name.empty() ? name : text;
}

// Collects the configuration pieces in document order and joins them with line breaks. No piece at
// all gives nullopt, which keeps a tool without configuration apart from one whose elements are
// empty.
std::optional<std::string> configXmlOf(const AlteryxXmlElement& node, const AlteryxXmlElement* properties) {
    std::vector<std::string> pieces;
    if (properties) {
        for (const AlteryxXmlElement* child : properties->childElements()) {
            if (child->name == "Configuration" || child->name == "MetaInfo" || child->name == "EngineSettings") {
                pieces.push_back(child->toXml());
            }
        }
    }
    // EngineSettings can also stand directly under the node; these come after the pieces found
    // inside Properties.
    for (const AlteryxXmlElement* engine : node.children("EngineSettings")) pieces.push_back(engine->toXml());
    if (pieces.empty()) return std::nullopt;
    return config_text::join(pieces, "\n");
}

// Walks the nodes depth first and appends them to one list. Positions inside a container are
// relative to it, so the offsets add up: a container at (100, 50) with a child at (20, 30) puts
// that child at (120, 80).
void collectNodes(const std::vector<const AlteryxXmlElement*>& elements, double offsetX, double offsetY,
                  std::vector<AlteryxToolNode>& out) {
    for (const AlteryxXmlElement* element : elements) {
        if (element->name != "Node") continue;
        AlteryxToolNode node;
        node.toolId = trimmedAttribute(element, "ToolID");
        // A node without an id is dropped together with its nested nodes, because ChildNodes is
        // read further down.
        if (node.toolId.empty()) continue;
        const AlteryxXmlElement* gui = element->firstChild("GuiSettings");
        const std::string plugin = trimmedAttribute(gui, "Plugin");
        if (!plugin.empty()) node.plugin = plugin;
        const AlteryxXmlElement* position = gui ? gui->firstChild("Position") : nullptr;
        node.x = coordinate(position, "x") + offsetX;
        node.y = coordinate(position, "y") + offsetY;
        const AlteryxXmlElement* properties = element->firstChild("Properties");
        node.annotation = annotationOf(properties);
        node.configXml = configXmlOf(*element, properties);

        std::vector<const AlteryxXmlElement*> childElements;
        bool hasChildNode = false;
        for (const AlteryxXmlElement* childNodes : element->children("ChildNodes")) {
            for (const AlteryxXmlElement* child : childNodes->childElements()) {
                childElements.push_back(child);
                hasChildNode = hasChildNode || child->name == "Node";
            }
        }
        const double childOffsetX = node.x;
        const double childOffsetY = node.y;
        // A container is left out of the list, but its children are still walked below. Appending
        // a node before its children keeps the list in document order.
        if (!node.isLayoutOnly()) out.push_back(std::move(node));
        if (hasChildNode) collectNodes(childElements, childOffsetX, childOffsetY, out);
    }
}

}  // namespace

// "A.B.Join" gives "Join"; a plugin without a dot is returned whole.
std::string AlteryxToolNode::shortPlugin() const {
    const std::size_t dot = plugin.rfind('.');
    return dot == std::string::npos ? plugin : plugin.substr(dot + 1);
}

// Matches the word anywhere in the plugin name, whatever stands before or after it.
bool AlteryxToolNode::isLayoutOnly() const {
    return plugin.find("ToolContainer") != std::string::npos;
}

AlteryxDocumentModel AlteryxYxmdParser::parse(const std::string& fileText) {
    // Windows editors open UTF-8 files with a byte-order mark.
    const std::string_view bom = "\xEF\xBB\xBF";
    const std::string_view withoutBom =
        std::string_view(fileText).substr(std::string_view(fileText).starts_with(bom) ? bom.size() : 0);
    const std::string text(withoutBom);
    const std::size_t first = text.find_first_not_of(" \t\r\n\f\v");
    // Turns away empty or blank text and text that does not open with markup before any tree is
    // built.
    if (first == std::string::npos || text[first] != '<') {
        throw AlteryxWorkflowError("Not Alteryx workflow XML (expected <AlteryxDocument>…)");
    }
    std::unique_ptr<AlteryxXmlElement> root;
    try {
        // The XML declaration must open the text, so the accepted leading blanks are left out.
        const auto skippedLines = static_cast<std::size_t>(std::count(text.begin(), text.begin() + first, '\n'));
        root = AlteryxXmlTree::parse(std::string_view(text).substr(first), "Alteryx workflow XML", 1 + skippedLines);
    } catch (const AlteryxWorkflowError&) {
        // An error that already has the right type goes through unchanged; the next handler gives
        // other exceptions that type.
        throw;
    } catch (const std::exception& error) {
        throw AlteryxWorkflowError(error.what());
    }
    if (root->name != "AlteryxDocument") {
        throw AlteryxWorkflowError("Root element is <" + root->name + ">, expected <AlteryxDocument>");
    }

    AlteryxDocumentModel model;
    if (const std::string* version = root->attribute("yxmdVer")) model.yxmdVersion = *version;
    for (const AlteryxXmlElement* nodes : root->children("Nodes")) {
        collectNodes(nodes->childElements(), 0, 0, model.nodes);
    }
    // Tasks and review rows are addressed by the ToolID: a repeated one is given the next free
    // number, and connections naming it stay with the first tool of that id.
    std::set<std::string> toolIds;
    // Ends as the largest id that is wholly a number. Ids such as "7a" do not count, and with no
    // numeric id the first new number is 1.
    long long highest = 0;
    for (const auto& node : model.nodes) {
        toolIds.insert(node.toolId);
        long long number = 0;
        const auto [end, error] = std::from_chars(node.toolId.data(), node.toolId.data() + node.toolId.size(), number);
        if (error == std::errc() && end == node.toolId.data() + node.toolId.size()) highest = std::max(highest, number);
    }
    std::set<std::string> seen;
    for (auto& node : model.nodes) {
        // The first tool with an id keeps it. With ids 1, 2, 2, 7 the second 2 goes on and becomes
        // 8.
        if (seen.insert(node.toolId).second) continue;
        std::string renamed;
        while (renamed.empty() || toolIds.count(renamed)) renamed = std::to_string(++highest);
        // Must be stored before the next line overwrites the id.
        node.duplicateOf = node.toolId;
        node.toolId = renamed;
        toolIds.insert(renamed);
        seen.insert(renamed);
    }
    for (const AlteryxXmlElement* connections : root->children("Connections")) {
        for (const AlteryxXmlElement* connection : connections->children("Connection")) {
            const AlteryxXmlElement* origin = connection->firstChild("Origin");
            const AlteryxXmlElement* destination = connection->firstChild("Destination");
            if (!origin || !destination) continue;
            AlteryxConnection link;
            link.originToolId = trimmedAttribute(origin, "ToolID");
            link.destinationToolId = trimmedAttribute(destination, "ToolID");
            // A connection is kept only when both ends are present and name a tool; whether that
            // tool exists in the model is not checked here.
            if (link.originToolId.empty() || link.destinationToolId.empty()) continue;
            // The defaults "Output" and "Input" stay when the attribute is absent; a blank
            // attribute replaces them with an empty port.
            if (const std::string* port = origin->attribute("Connection")) link.originPort = trim(*port);
            if (const std::string* port = destination->attribute("Connection")) link.destinationPort = trim(*port);
            if (const std::string* name = connection->attribute("name")) link.name = trim(*name);
            model.connections.push_back(std::move(link));
        }
    }
    return model;
}

}  // namespace fernhollow
