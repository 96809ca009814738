/*
 * Decides which Alteryx tools become tasks, builds those tasks and words the review note for each.
 * Two ordered tables drive it: kinds() chooses the mapping and kClassificationRules chooses the
 * note, and in both the first test that accepts a tool decides. Both tables use the same tests, so
 * changing one test shifts mapping and note together. While a mapping runs, its context translates
 * expressions and collects what could not be carried over, which note() later turns into
 * sentences. Interface, input, text box and browse tools are told apart by separate functions that
 * do not consult these tables.
 */
#include "core/alteryx_import/alteryx_tool_mapping.h"
#include "core/alteryx_import/alteryx_text_input_table.h"
#include "core/models/crosstab_config.h"

#include <algorithm>

#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

using Json = nlohmann::ordered_json;
using P = AlteryxPluginName;
using config_text::contains;
using config_text::startsWith;

// The dots on both sides tie the match to a whole segment of the plugin name: "x.filter.filter"
// matches, "x.filterlist.y" does not. Literals in these tests must be lower case, because both
// names are lower-cased before they get here.
bool isFilter(const P& n, const AlteryxToolNode&) { return n.s == "filter" || contains(n.p, ".filter."); }
bool isUnique(const P& n, const AlteryxToolNode&) { return n.s == "unique" || contains(n.p, ".unique."); }
bool isTextToColumns(const P& n, const AlteryxToolNode&) {
    return n.s == "texttocolumns" || contains(n.p, "texttocolumns");
}
bool isSort(const P& n, const AlteryxToolNode&) { return n.s == "sort" || contains(n.p, ".sort.sort"); }
// The doubled segment keeps longer names out: ".joinmultiple.joinmultiple" does not contain
// ".join.join".
bool isJoin(const P& n, const AlteryxToolNode&) { return n.s == "join" || contains(n.p, ".join.join"); }
bool isFindReplace(const P& n, const AlteryxToolNode&) { return n.s == "findreplace" || contains(n.p, "findreplace"); }
bool isUnion(const P& n, const AlteryxToolNode&) { return n.s == "union" || contains(n.p, ".union."); }
bool isSummarize(const P& n, const AlteryxToolNode&) { return n.s == "summarize" || contains(n.p, "summarize"); }
bool isMultiRowFormula(const P& n, const AlteryxToolNode&) {
    return n.s == "multirowformula" || contains(n.p, "multirowformula");
}
// Ruling out multi-row tools here makes the two formula tests exclusive, so neither table depends
// on which of the two rows comes first.
bool isFormula(const P& n, const AlteryxToolNode& tool) {
    return !isMultiRowFormula(n, tool) && (n.s == "formula" || contains(n.p, ".formula."));
}
// Only the loose ".select." test excludes "selectrecords": a plugin such as
// "x.select.selectrecords" would otherwise pass as a Select.
bool isSelect(const P& n, const AlteryxToolNode&) {
    return n.s == "alteryxselect" || n.s == "select" || contains(n.p, ".alteryxselect.") ||
           (contains(n.p, ".select.") && !contains(n.p, "selectrecords"));
}
bool isCrossTab(const P& n, const AlteryxToolNode&) { return n.s == "crosstab" || contains(n.p, ".crosstab."); }
bool isTextInput(const P& n, const AlteryxToolNode&) { return n.s == "textinput" || contains(n.p, "textinput"); }
bool isFileOutput(const P& n, const AlteryxToolNode&) { return n.s == "dbfileoutput" || contains(n.p, "dbfileoutput"); }
// Cleanse is a macro, so it is recognised by its configuration and not by its plugin name. The
// exact spelling is tried first, which saves lower-casing the whole configuration when it matches.
// A tool without configuration is searched as empty text and is not a Cleanse.
bool isCleanse(const P&, const AlteryxToolNode& tool) {
    const std::string config = tool.configXml.value_or(std::string());
    if (contains(config, "Macro=\"Cleanse.yxmc\"") || contains(config_text::toLower(config), "macro=\"cleanse.yxmc\"")) {
        return true;
    }
    // When the macro is not named, the control names in its saved settings stand in: the list box
    // alone is not enough, one of the two check boxes must be there too. This comparison is
    // case-sensitive.
    return contains(config, "List Box (11)") &&
           (contains(config, "Check Box (84)") || contains(config, "Check Box (117)"));
}

AlteryxClassification fixedNote(const char* note, AlteryxImportOutcome outcome) { return {note, outcome}; }

constexpr const char* kNothingToDo = "Nothing to do.";

// The review notes, in their own order (not the dispatch order).
struct ClassificationRule {
    // Both members are plain function pointers, so the lambdas in the table cannot capture
    // anything; whatever a note needs must come from the tool or the task.
    bool (*applies)(const P&, const AlteryxToolNode&);
    AlteryxClassification (*classify)(const AlteryxToolNode& tool, const Json& task);
};

// Each kind in kinds() has a rule here, and a new kind needs one as well, or its tasks are
// reported with "Nothing to do." Because the order differs from the dispatch order, a tool that
// passes two tests could be mapped as one kind and reviewed as another; keep the tests narrow.
const ClassificationRule kClassificationRules[] = {
    {isMultiRowFormula, alteryx_mappings::classifyMultiRowFormula},
    {isTextInput,
     [](const AlteryxToolNode& tool, const Json& task) {
         // Values past the named columns have no column to go to.
         const auto table = AlteryxTextInputTable::fromJsonString(task.value("alteryxTextInputJson", std::string()));
         // Counts the surplus over all rows: with 3 columns and rows of 5, 3 and 4 values it is 2
         // + 0 + 1 = 3. The size check also keeps the unsigned subtraction from wrapping on short
         // rows.
         std::size_t beyond = 0;
         for (const auto& values : table.rows) {
             if (values.size() > table.columns.size()) beyond += values.size() - table.columns.size();
         }
         AlteryxClassification review =
             fixedNote("Text Input → Open Table (DuckDB). Confirm table contents after import.",
                       AlteryxImportOutcome::needsAttention);
         // With no columns at all, every value would count as surplus, so the sentence is left out
         // in that case.
         if (beyond > 0 && !table.columns.empty()) {
             review.note += " " + std::to_string(beyond) + (beyond == 1 ? " value" : " values") +
                            " beyond the named columns " + (beyond == 1 ? "is" : "are") + " not imported.";
         }
         // The names come from the tool's own configuration and not from the task.
         const std::string renamed =
             AlteryxFieldSanitize::renamedFieldsNote(AlteryxTextInputTable::declaredColumns(tool.configXml));
         if (!renamed.empty()) review.note += " " + renamed;
         return review;
     }},
    {isUnique, alteryx_mappings::classifyUnique},
    {isTextToColumns, alteryx_mappings::classifyTextToColumns},
    {isUnion,
     [](const AlteryxToolNode&, const Json&) {
         // Only the tool and the task reach a rule, not the connections that unionOutputOrder
         // needs, so this is the general note and not kOrderedUnionReview.
         return fixedNote(alteryx_mappings::kUnionReview, AlteryxImportOutcome::needsAttention);
     }},
    {isFileOutput, alteryx_mappings::classifyFileOutput},
    {isSort, alteryx_mappings::classifySort},
    {isFilter, alteryx_mappings::classifyFilter},
    {isSummarize, alteryx_mappings::classifySummarize},
    {isFormula, alteryx_mappings::classifyFormula},
    {isCleanse,
     [](const AlteryxToolNode&, const Json&) {
         return fixedNote("Cleanse.yxmc options mapped to Cleanse Fields.", AlteryxImportOutcome::mappedDirect);
     }},
    {isSelect, alteryx_mappings::classifySelect},
    {isCrossTab,
     [](const AlteryxToolNode&, const Json& task) {
         AlteryxClassification review =
             fixedNote("CrossTab → Crosstab. Confirm group/header/value fields and aggregation (Concat maps to "
                       "string_agg).",
                       AlteryxImportOutcome::needsAttention);
         // Without them the task is no pivot: it falls back to a summary of its input.
         const CrosstabConfig config = CrosstabConfig::parse(task.value("inputData", std::string()));
         // The check reads the settings of the built task, not the Alteryx configuration, so it
         // reports what the run will work with. A task without inputData is parsed as empty text.
         if (config.rowFields.empty()) review.note += std::string(" ") + alteryx_mappings::kCrossTabWithoutGroups;
         return review;
     }},
    {isJoin,
     [](const AlteryxToolNode& tool, const Json&) {
         // Starts as a direct mapping; only renamed output fields turn it into one that needs
         // attention, for example "Output names not kept: Left_ID → Key."
         AlteryxClassification review =
             fixedNote("Join keys/fields imported — spot-check Left/Right mapping. Fuzzy-only joins are blocked in "
                       "QXJ; add an exact (=) key if needed.",
                       AlteryxImportOutcome::mappedDirect);
         // The Join Table task selects fields by the input's names; it gives them no new ones.
         const auto renamed = alteryx_mappings::joinRenamedFields(tool.configXml);
         if (!renamed.empty()) {
             review.note += " Output names not kept: " + config_text::join(renamed, ", ") + ".";
             review.outcome = AlteryxImportOutcome::needsAttention;
         }
         return review;
     }},
    {isFindReplace,
     [](const AlteryxToolNode&, const Json& task) {
         AlteryxClassification review =
             fixedNote("Find Replace → Find and Replace. Substring / advanced match options preserved — not "
                       "identical to Alteryx engine; large tables may be slow. Prefer Entire field when exact "
                       "match is enough. Confirm F/R fields.",
                       AlteryxImportOutcome::needsAttention);
         // Appended without a space, so a separator has to come with the addition itself.
         review.note += alteryx_mappings::findReplaceReviewAddition(task.value("inputData", std::string()));
         return review;
     }},
};

}  // namespace

AlteryxPluginName::AlteryxPluginName(const AlteryxToolNode& tool)
    : p(config_text::toLower(tool.plugin)), s(config_text::toLower(tool.shortPlugin())) {}

// Fills only what is common to all tasks; the mapping sets the rest of the spec before it builds
// the task.
AlteryxTaskSpec AlteryxMappingContext::spec(const std::string& type) const {
    AlteryxTaskSpec spec;
    spec.id = taskId;
    spec.type = type;
    spec.position = fit.position(tool);
    return spec;
}

// The SQL is returned whether or not a review is attached; without one, the findings are dropped.
// The context is const, yet the review grows through its pointer, so several expressions of one
// tool add to the same lists.
std::string AlteryxMappingContext::expression(std::string_view alteryxExpression) const {
    AlteryxTranslatedExpression translated =
        AlteryxFieldSanitize::translateExpression(alteryxExpression, fieldKinds ? *fieldKinds : AlteryxFieldKinds{});
    if (expressionReview) {
        // Each undecided "+" is kept, repeats included, while a function name is listed once
        // however often it is used.
        for (auto& plus : translated.undecidedPlus) expressionReview->undecidedPlus.push_back(std::move(plus));
        for (auto& name : translated.unknownFunctions) {
            config_text::appendOnce(expressionReview->unknownFunctions, std::move(name));
        }
        // The expression is shown as the user typed it: the CDATA wrapper goes first, then
        // entities are decoded, so "[A] &gt; 1" is reported as "[A] > 1" followed by the reason in
        // brackets.
        if (translated.unreadable) {
            expressionReview->unreadable.push_back(config_text::trim(AlteryxFieldSanitize::decodeXmlEntities(
                                                       AlteryxFieldSanitize::unwrapCdata(alteryxExpression))) +
                                                   " (" + *translated.unreadable + ")");
        }
    }
    return translated.sql;
}

// Sentences come in a fixed order, unreadable expressions first and losses last, and an empty list
// adds none. One function gives "The function Foo has", two give "The functions Foo, Bar have".
std::string AlteryxExpressionReview::note() const {
    std::vector<std::string> sentences;
    if (!unreadable.empty()) {
        sentences.push_back("The expression could not be read: " + config_text::join(unreadable, "; ") +
                            ". It is left out; write it in the task.");
    }
    if (!unknownFunctions.empty()) {
        sentences.push_back(std::string(unknownFunctions.size() == 1 ? "The function " : "The functions ") +
                            config_text::join(unknownFunctions, ", ") +
                            (unknownFunctions.size() == 1 ? " has" : " have") +
                            " no DuckDB form and stays as written: the run stops there until it is rewritten.");
    }
    if (!undecidedPlus.empty()) {
        sentences.push_back("The field types are not known for " + config_text::join(undecidedPlus, ", ") +
                            ": \"+\" is kept as addition; write || instead where the fields are text.");
    }
    sentences.insert(sentences.end(), losses.begin(), losses.end());
    return config_text::join(sentences, " ");
}

// The table is built once, on the first call, and lives until the program ends, so pointers to its
// rows stay valid. The task type does not identify a kind: both formula kinds make "Define Field",
// and Cleanse and Select both make "Cleanse Fields".
const std::vector<AlteryxToolKind>& AlteryxToolDispatch::kinds() {
    using namespace alteryx_mappings;
    // A kind without a mapping yet keeps its place, so a tool of that kind is never taken for
    // a later one.
    static const std::vector<AlteryxToolKind> table = {
        {"Filter", isFilter, "Extract Data", mapFilter},
        {"Unique", isUnique, "Unique", mapUnique},
        {"Text to Columns", isTextToColumns, "Text to Columns", mapTextToColumns},
        {"Sort", isSort, "Sort Data", mapSort},
        {"Join", isJoin, "Join Table", mapJoin},
        {"Find Replace", isFindReplace, "Find and Replace", mapFindReplace},
        {"Union", isUnion, "Append", mapUnion},
        {"Summarize", isSummarize, "Summarize", mapSummarize},
        {"Multi-Row Formula", isMultiRowFormula, "Define Field", mapMultiRowFormula},
        {"Formula", isFormula, "Define Field", mapFormula},
        {"Cleanse", isCleanse, "Cleanse Fields", mapCleanse},
        {"Select", isSelect, "Cleanse Fields", mapSelect},
        {"Cross Tab", isCrossTab, "Crosstab", mapCrossTab},
        {"Text Input", isTextInput, "Open Table", mapTextInput},
        {"Output Data", isFileOutput, "", mapFileOutput},
    };
    return table;
}

// The result points into the static table and must not be freed; null means that no kind accepts
// the tool.
const AlteryxToolKind* AlteryxToolDispatch::kindOf(const AlteryxToolNode& tool) {
    const AlteryxPluginName plugin(tool);
    for (const auto& kind : kinds()) {
        if (kind.recognises(plugin, tool)) return &kind;
    }
    return nullptr;
}

// No task comes back in two cases: no kind accepts the tool, or the accepting kind has no mapping.
// In the second case later kinds are not tried.
std::optional<Json> AlteryxToolDispatch::tryMapTool(const AlteryxMappingContext& context) {
    const AlteryxToolKind* kind = kindOf(context.tool);
    if (!kind || !kind->map) return std::nullopt;
    return kind->map(context);
}

// Runs the tests afresh on the tool and does not ask kindOf, so the note follows the order of the
// rules. The task is read only for its settings, not to find out its kind.
AlteryxClassification AlteryxToolDispatch::classifyMappedTool(const AlteryxToolNode& tool, const Json& task) {
    const AlteryxPluginName plugin(tool);
    for (const auto& rule : kClassificationRules) {
        if (rule.applies(plugin, tool)) return rule.classify(tool, task);
    }
    return fixedNote(kNothingToDo, AlteryxImportOutcome::mappedDirect);
}

namespace {

// The tools a macro or an analytic app talks to its user or its caller through.
struct InterfaceToolKind {
    bool (*recognises)(const P&);
    const char* loss;
};

// The general row stands last, so a macro input or output whose plugin also contains ".questions."
// still gets its own, more exact sentence.
const InterfaceToolKind kInterfaceToolKinds[] = {
    {[](const P& n) { return n.s == "macroinput" || contains(n.p, "macroinput"); },
     "Macro Input — the rows a macro is given when it runs are not converted; the tools it fed get no input "
     "from it: give them a table by hand."},
    {[](const P& n) { return n.s == "macrooutput" || contains(n.p, "macrooutput"); },
     "Macro Output — the rows a macro hands back are not converted; they stay in the table of the tool "
     "that fed it."},
    {[](const P& n) {
         return contains(n.p, ".questions.") || contains(n.p, "alteryxguitoolkit.action.") ||
                n.s == "controlparam" || contains(n.p, "controlparam");
     },
     "Interface tool — the question the app or macro asks when it runs, and the settings its answer changes, "
     "are not converted; the tools keep the values saved in the workflow."},
};

}  // namespace

// No value means that this is not an interface tool, so the result doubles as the test for one.
std::optional<std::string> AlteryxToolDispatch::interfaceToolLoss(const AlteryxToolNode& tool) {
    const AlteryxPluginName plugin(tool);
    for (const auto& kind : kInterfaceToolKinds) {
        if (kind.recognises(plugin)) return std::string(kind.loss);
    }
    return std::nullopt;
}

// Input Data has no row in kinds(): a mapping there returns a single task, while this tool can
// become an import and an open task with a connection, as DbFileEmit holds them.
bool AlteryxToolDispatch::isInputData(const AlteryxToolNode& tool) {
    const AlteryxPluginName plugin(tool);
    return plugin.s == "dbfileinput" || contains(plugin.p, "dbfileinput");
}

// Compares the names as written, so case matters here, unlike in the tests on AlteryxPluginName.
bool AlteryxToolDispatch::isTextBox(const AlteryxToolNode& tool) {
    return contains(tool.plugin, "TextBox") || tool.shortPlugin() == "TextBox";
}

// The prefix test accepts versioned short names such as "BrowseV2".
bool AlteryxToolDispatch::isBrowse(const AlteryxToolNode& tool) {
    const AlteryxPluginName plugin(tool);
    return startsWith(plugin.s, "browse") || contains(plugin.p, "browse");
}

}  // namespace fernhollow
