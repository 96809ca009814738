/*
 * Finds runs of tools in an Alteryx workflow that download JSON over HTTP and turns each into one
 * REST API import. A finder built for one call indexes the tools and connections, takes each
 * unclaimed download tool as anchor, and walks forward and backward along the connections. Without
 * a JSON parse ahead of the anchor there is no group. The tools of a finished group are marked as
 * consumed, so a later anchor cannot take them again and the order of the tool list decides who
 * gets a shared one. The address suggested for the group comes from its formulas, or else from
 * text in its tools, and finally feeds the import configuration and its table name.
 */
#include "core/alteryx_import/alteryx_pattern_collapser.h"

#include <algorithm>
#include <deque>
#include <regex>
#include <set>
#include <unordered_map>

#include "core/alteryx_import/alteryx_field_sanitize.h"
#include "core/alteryx_import/alteryx_text_input_table.h"
#include "core/importers/rest_api/rest_api_import_config.h"
#include "core/utils/config_text.h"

namespace fernhollow {
namespace alteryx_collapse_detail {

// The step limits also end a walk that runs round a cycle, since neither walk checks the tools it
// has already passed.
constexpr int kForwardSteps = 12;
constexpr int kBackwardSteps = 6;
// Counts ids taken from the queue, repeats included, so it caps the work rather than the number of
// different tools visited.
constexpr std::size_t kTextInputQueue = 24;

std::string lower(std::string_view text) { return config_text::toLower(std::string(text)); }

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Each entity gets a pass of its own over the text, and the search resumes behind the hit, so a
// replacement is not scanned again within its pass.
std::string decodeEntities(std::string text) {
    for (const auto& [entity, plain] : {std::pair{"&gt;", ">"}, {"&lt;", "<"}, {"&amp;", "&"}, {"&quot;", "\""},
                                        {"&apos;", "'"}}) {
        std::string out;
        std::size_t at = 0;
        for (std::size_t hit; (hit = text.find(entity, at)) != std::string::npos; at = hit + std::string_view(entity).size())
            out += text.substr(at, hit - at) + plain;
        text = out + text.substr(at);
    }
    return text;
}

// The first web address of the text; addresses of unresolved formulas ("+[", a trailing "+") do not count.
std::optional<std::string> firstWebAddress(const std::string& text) {
    const std::string folded = lower(text);
    // npos is the largest size_t, so min picks the earlier of the two schemes and gives npos only
    // when both are absent. The position comes from the lowered copy but cuts the original, which
    // relies on lowering keeping the length.
    std::size_t start = std::min(folded.find("http://"), folded.find("https://"));
    if (start == std::string::npos) return std::nullopt;
    std::size_t end = start;
    while (end < text.size() && !config_text::isBlankChar(text[end]) && text[end] != '<' && text[end] != '>' &&
           text[end] != '"' && text[end] != '\'')
        ++end;
    std::string address = text.substr(start, end - start);
    if (address.size() <= address.find("://") + 3) return std::nullopt;
    if (contains(address, "+[") || address.back() == '+') return std::nullopt;
    return address;
}

// The value of the first `name="..."` attribute of an element's attribute text.
std::optional<std::string> attribute(const std::string& attributes, const std::string& name) {
    // The name must follow a blank or the start of the text, so asking for "field" does not match
    // the tail of a longer attribute name. It goes into the pattern unescaped, so pass plain names
    // only.
    const std::regex pattern("(^|[\\s])" + name + "\\s*=\\s*\"([^\"]*)\"", std::regex::icase);
    std::smatch match;
    if (!std::regex_search(attributes, match, pattern)) return std::nullopt;
    return match[2].str();
}

struct FormulaPair {
    std::string field;
    std::string expression;
};

// Reads the field and expression pairs in document order. The search also hits the enclosing
// "FormulaFields" element, whose leftover text " s" has no field attribute and is dropped by the
// empty check.
std::vector<FormulaPair> formulaFields(const std::string& configXml) {
    std::vector<FormulaPair> pairs;
    const std::string folded = lower(configXml);
    for (std::size_t at = folded.find("<formulafield"); at != std::string::npos;
         at = folded.find("<formulafield", at + 1)) {
        const std::size_t open = at + std::string_view("<formulafield").size();
        const std::size_t close = configXml.find('>', open);
        // Appended, not " " + substr(): g++ 12 at -O3 warns of a memcpy it cannot bound in the latter.
        std::string attributes = " ";
        attributes.append(configXml, open, close == std::string::npos ? std::string::npos : close - open);
        const std::string field = config_text::trim(attribute(attributes, "field").value_or(""));
        if (field.empty()) continue;
        // Entities are decoded only after the attribute is cut out; decoding earlier would let a
        // quote inside the expression end the attribute too soon.
        pairs.push_back({field, decodeEntities(attribute(attributes, "expression").value_or(""))});
    }
    return pairs;
}

bool startsWithWebScheme(const std::string& text) {
    const std::string folded = lower(config_text::trim(text));
    return folded.rfind("http://", 0) == 0 || folded.rfind("https://", 0) == 0;
}

// Evaluates each formula field and keeps those whose result begins with a web scheme. The last one
// written to a field named "url" wins, in any case; without one, the last web address of any field
// is taken.
std::optional<std::string> formulaUrl(const AlteryxToolNode& tool, const std::map<std::string, std::string>& values) {
    if (!tool.configXml) return std::nullopt;
    std::optional<std::string> last, lastUrl;
    for (const FormulaPair& pair : formulaFields(*tool.configXml)) {
        const auto value = AlteryxPatternCollapser::evaluateConcatenation(pair.expression, values);
        if (!value || !startsWithWebScheme(*value)) continue;
        const std::string candidate = config_text::trim(*value);
        last = candidate;
        if (lower(pair.field) == "url") lastUrl = candidate;
    }
    return lastUrl ? lastUrl : last;
}

// Holds the state of one search. It keeps a reference to the tool list and pointers into it, so
// the list must outlive the finder and stay unchanged meanwhile.
class GroupFinder {
public:
    GroupFinder(const std::vector<AlteryxConnection>& connections, const std::vector<AlteryxToolNode>& tools)
        : tools_(tools) {
        for (const auto& tool : tools) byId_.emplace(tool.toolId, &tool);
        for (const auto& connection : connections) {
            // Connections with an unknown end are dropped, so every id in the two maps is also in
            // byId_. The walks depend on this: find() uses at() and walkForward dereferences
            // known() without a check.
            if (!byId_.count(connection.originToolId) || !byId_.count(connection.destinationToolId)) continue;
            outgoing_[connection.originToolId].push_back(connection.destinationToolId);
            incoming_[connection.destinationToolId].push_back(connection.originToolId);
        }
    }

    std::vector<AlteryxCollapsedGroup> find() {
        std::vector<AlteryxCollapsedGroup> groups;
        for (const auto& tool : tools_) {
            // A tool already claimed by an earlier group cannot become an anchor.
            if (consumed_.count(tool.toolId) || !AlteryxPatternCollapser::isDownload(tool)) continue;
            const auto forward = walkForward(tool.toolId);
            const bool parsed = std::any_of(forward.begin(), forward.end(), [&](const std::string& id) {
                return AlteryxPatternCollapser::isJsonParse(*byId_.at(id));
            });
            if (!parsed) continue;
            auto backward = walkBackward(tool.toolId);
            AlteryxCollapsedGroup group;
            group.rule = AlteryxCollapseRule::restApiHttpJson();
            group.anchorToolId = tool.toolId;
            std::set<std::string> seen;
            // Adds an id once and keeps its first position, as a walk round a cycle can return the
            // same tool repeatedly.
            auto add = [&](const std::string& id) {
                if (seen.insert(id).second) group.toolIds.push_back(id);
            };
            // The backward walk lists the nearest tool first; reversing it puts the group in the
            // order of the data flow, which suggestedUrl relies on.
            for (auto it = backward.rbegin(); it != backward.rend(); ++it) add(*it);
            add(tool.toolId);
            for (const auto& id : forward) add(id);
            group.suggestedUrl = suggestedUrl(group.toolIds);
            for (const auto& id : group.toolIds) consumed_.insert(id);
            groups.push_back(std::move(group));
        }
        return groups;
    }

private:
    const AlteryxToolNode* known(const std::string& id) const {
        const auto it = byId_.find(id);
        return it == byId_.end() ? nullptr : it->second;
    }

    // Follows the flow while exactly one unclaimed neighbour can be absorbed. Neighbours of other
    // kinds are ignored rather than ending the walk, but two absorbable ones are a fork and stop
    // it.
    std::vector<std::string> walkForward(std::string current) const {
        std::vector<std::string> walk;
        bool passedJson = false;
        for (int step = 0; step < kForwardSteps; ++step) {
            std::vector<std::string> absorbable;
            const auto out = outgoing_.find(current);
            if (out == outgoing_.end()) break;
            std::set<std::string> distinct;
            for (const auto& id : out->second) {
                const AlteryxToolNode* tool = known(id);
                // Parallel connections to the same tool count as one neighbour, so they do not
                // look like a fork.
                if (!tool || consumed_.count(id) || !distinct.insert(id).second) continue;
                if (AlteryxPatternCollapser::isJsonParse(*tool) || AlteryxPatternCollapser::isSelect(*tool) ||
                    (!passedJson && AlteryxPatternCollapser::isFormula(*tool)))
                    absorbable.push_back(id);
            }
            if (absorbable.size() != 1) break;
            current = absorbable.front();
            walk.push_back(current);
            // From here on formulas are no longer absorbed: they work on the parsed data and stay
            // outside the group, while selects and further JSON parses still join.
            if (AlteryxPatternCollapser::isJsonParse(*known(current))) passedJson = true;
        }
        return walk;
    }

    // Collects the formulas and text inputs that lead to the anchor, nearest first. A tool with
    // several incoming connections ends the walk, even when they come from the same origin.
    std::vector<std::string> walkBackward(std::string current) const {
        std::vector<std::string> walk;
        for (int step = 0; step < kBackwardSteps; ++step) {
            const auto in = incoming_.find(current);
            if (in == incoming_.end() || in->second.size() != 1) break;
            const std::string& candidate = in->second.front();
            const AlteryxToolNode* tool = known(candidate);
            if (!tool || consumed_.count(candidate)) break;
            if (!AlteryxPatternCollapser::isFormula(*tool) && !AlteryxPatternCollapser::isTextInput(*tool)) break;
            const auto out = outgoing_.find(candidate);
            // A candidate may feed the chain and have one more outgoing connection; with three or
            // more it is left out of the group.
            if (out != outgoing_.end() && out->second.size() > 2) break;
            walk.push_back(candidate);
            current = candidate;
        }
        return walk;
    }

    // Searches breadth first from the group's tools up through their origins, so text inputs
    // outside the group also supply values. Only the first row of each table counts, and a table
    // visited later overwrites columns of the same name.
    std::map<std::string, std::string> textInputValues(const std::vector<std::string>& toolIds) const {
        std::map<std::string, std::string> values;
        std::deque<std::string> queue(toolIds.begin(), toolIds.end());
        std::set<std::string> seen;
        for (std::size_t taken = 0; taken < kTextInputQueue && !queue.empty(); ++taken) {
            const std::string id = queue.front();
            queue.pop_front();
            if (!seen.insert(id).second) continue;
            if (const AlteryxToolNode* tool = known(id); tool && AlteryxPatternCollapser::isTextInput(*tool)) {
                const auto table = AlteryxTextInputTable::fromConfigurationXml(tool->configXml, tool->annotation);
                if (!table.columns.empty() && !table.rows.empty()) {
                    for (std::size_t c = 0; c < table.columns.size(); ++c) {
                        // A first row shorter than the header gives empty text for the missing
                        // columns.
                        const std::string value = c < table.rows.front().size() ? table.rows.front()[c] : std::string();
                        values[table.columns[c]] = value;
                        // The lowered key serves evaluateConcatenation, which tries the name as
                        // written and then in lower case.
                        values[lower(table.columns[c])] = value;
                    }
                }
            }
            if (const auto in = incoming_.find(id); in != incoming_.end())
                for (const auto& origin : in->second) queue.push_back(origin);
        }
        return values;
    }

    std::optional<std::string> suggestedUrl(const std::vector<std::string>& toolIds) const {
        const auto values = textInputValues(toolIds);
        // Goes from the end of the group to its start, so the formula furthest along the flow
        // decides.
        for (auto it = toolIds.rbegin(); it != toolIds.rend(); ++it) {
            const AlteryxToolNode* tool = known(*it);
            if (!tool || !AlteryxPatternCollapser::isFormula(*tool)) continue;
            if (auto url = formulaUrl(*tool, values); url && !url->empty())
                return AlteryxPatternCollapser::replaceSecrets(*url);
        }
        // With no usable formula, raw text is searched from the start of the group, each tool's
        // configuration before its annotation.
        for (const auto& id : toolIds) {
            const AlteryxToolNode* tool = known(id);
            if (!tool) continue;
            for (const std::string* text : {tool->configXml ? &*tool->configXml : nullptr, &tool->annotation}) {
                if (!text) continue;
                if (auto url = firstWebAddress(decodeEntities(*text))) return AlteryxPatternCollapser::replaceSecrets(*url);
            }
        }
        return std::nullopt;
    }

    const std::vector<AlteryxToolNode>& tools_;
    std::unordered_map<std::string, const AlteryxToolNode*> byId_;
    std::unordered_map<std::string, std::vector<std::string>> outgoing_;
    std::unordered_map<std::string, std::vector<std::string>> incoming_;
    std::set<std::string> consumed_;
};

}  // namespace alteryx_collapse_detail

using namespace alteryx_collapse_detail;

// Each call builds a new finder, so claims do not carry over from one workflow to the next.
std::vector<AlteryxCollapsedGroup> AlteryxPatternCollapser::find(const std::vector<AlteryxConnection>& connections,
                                                                 const std::vector<AlteryxToolNode>& tools) {
    return GroupFinder(connections, tools).find();
}

bool AlteryxPatternCollapser::isDownload(const AlteryxToolNode& tool) {
    return lower(tool.shortPlugin()) == "download" || contains(lower(tool.plugin), ".download.");
}

bool AlteryxPatternCollapser::isJsonParse(const AlteryxToolNode& tool) {
    const std::string plugin = lower(tool.plugin);
    return lower(tool.shortPlugin()) == "jsonparse" || contains(plugin, "jsonparse") || contains(plugin, "json_parse");
}

bool AlteryxPatternCollapser::isSelect(const AlteryxToolNode& tool) {
    const std::string shortName = lower(tool.shortPlugin());
    const std::string plugin = lower(tool.plugin);
    // A plugin path with a "select" segment counts unless it also mentions "selectrecords", which
    // filters rows instead of choosing fields.
    return shortName == "alteryxselect" || shortName == "select" || contains(plugin, ".alteryxselect.") ||
           (contains(plugin, ".select.") && !contains(plugin, "selectrecords"));
}

bool AlteryxPatternCollapser::isFormula(const AlteryxToolNode& tool) {
    // The dots demand a whole segment, so a path segment such as "MultiRowFormula" does not count
    // as a plain formula.
    return lower(tool.shortPlugin()) == "formula" || contains(lower(tool.plugin), ".formula.");
}

bool AlteryxPatternCollapser::isTextInput(const AlteryxToolNode& tool) {
    return lower(tool.shortPlugin()) == "textinput" || contains(lower(tool.plugin), "textinput");
}

// Handles only quoted literals and field references. With Id = 7, "a/" + [Id] + "?n=1" gives
// a/7?n=1. Any other character, such as the start of a function call or a number, gives nullopt,
// as do an unclosed quote or bracket and a blank expression.
std::optional<std::string> AlteryxPatternCollapser::evaluateConcatenation(
    std::string_view expression, const std::map<std::string, std::string>& values) {
    std::string out;
    bool readAny = false;
    for (std::size_t i = 0; i < expression.size();) {
        const char c = expression[i];
        // A plus is skipped like a blank, so neighbouring parts are joined whether or not one
        // stands between them.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '+') {
            ++i;
        } else if (c == '"') {
            const std::size_t close = expression.find('"', i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            out += expression.substr(i + 1, close - i - 1);
            readAny = true;
            i = close + 1;
        } else if (c == '[') {
            const std::size_t close = expression.find(']', i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            const std::string name = config_text::trim(std::string(expression.substr(i + 1, close - i - 1)));
            auto found = values.find(name);
            if (found == values.end()) found = values.find(lower(name));
            // An unknown field adds nothing but still counts as read, so the address around it
            // survives.
            if (found != values.end()) out += found->second;
            readAny = true;
            i = close + 1;
        } else {
            return std::nullopt;
        }
    }
    if (!readAny) return std::nullopt;
    return out;
}

// Masks the values of parameters whose whole name, in any case, is in the set: in ?q=1&key=abc&n=2
// only abc is replaced. A value runs to the next ampersand or the end of the text, so a fragment
// behind a masked last parameter goes with it.
std::string AlteryxPatternCollapser::replaceSecrets(const std::string& url) {
    static const std::set<std::string> kSecretNames = {"api_key", "apikey", "key", "token", "access_token"};
    std::string out;
    std::size_t at = 0;
    while (at < url.size()) {
        const std::size_t mark = url.find_first_of("?&", at);
        if (mark == std::string::npos) break;
        out += url.substr(at, mark + 1 - at);
        const std::size_t equals = url.find('=', mark + 1);
        const std::size_t next = url.find('&', mark + 1);
        // The equals sign must come before the next ampersand; otherwise it belongs to a later
        // parameter and this one has no value.
        if (equals != std::string::npos && (next == std::string::npos || equals < next) &&
            kSecretNames.count(lower(url.substr(mark + 1, equals - mark - 1)))) {
            out += url.substr(mark + 1, equals - mark) + "<SECRET>";
            // Stops on the ampersand itself, not behind it, so the next round finds it as the mark
            // of the following parameter.
            at = next == std::string::npos ? url.size() : next;
        } else {
            at = mark + 1;
        }
    }
    if (at < url.size()) out += url.substr(at);
    return out;
}

std::string AlteryxPatternCollapser::tableToken(const std::optional<std::string>& url) {
    std::string host;
    if (url) {
        const std::size_t scheme = url->find("://");
        if (scheme != std::string::npos) {
            // With no slash, query or fragment the length is computed from npos and stays huge,
            // and substr cuts it at the end of the text.
            std::string authority = url->substr(scheme + 3, url->find_first_of("/?#", scheme + 3) - scheme - 3);
            if (const std::size_t user = authority.rfind('@'); user != std::string::npos) authority.erase(0, user + 1);
            host = authority.substr(0, authority.find(':'));
        }
    }
    std::replace(host.begin(), host.end(), '.', '_');
    std::string token = AlteryxFieldSanitize::fieldName((host.empty() ? std::string("alteryx_rest") : host) + "_import");
    return token == "Field" ? std::string("Alteryx_Input") : token;
}

// A group without a suggested address still gives a configuration, with an empty url and the
// fallback table name.
std::string AlteryxPatternCollapser::restApiImportJson(const AlteryxCollapsedGroup& group) {
    RestApiImportConfig config;
    config.url = group.suggestedUrl.value_or("");
    config.tableName = tableToken(group.suggestedUrl);
    return config.toJsonString();
}

}  // namespace fernhollow
