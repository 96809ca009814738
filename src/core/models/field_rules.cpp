/*
 * Predicts the output fields of a workflow task from its input field lists and its JSON
 * configuration. One static table holds a row per task kind with a description, an input-count
 * rule and a calculator function, and the TableFieldRules template forwards its three methods to
 * the row of its kind. Callers turn a display name into a kind, ask TaskFieldRules for a rule
 * object, then validate and calculate as two independent steps. Calculators return no value when
 * the result can't be worked out from what they are given, and an empty list when the output is
 * known to have no fields or the configuration is still incomplete. The table, the factory list
 * and the enum must stay in the same order, because lookups go by position.
 */
#include "core/models/field_rules.h"

#include <functional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/models/benford_analysis_definitions.h"
#include "core/models/cleanse_fields_config.h"
#include "core/models/define_field_config.h"
#include "core/models/defined_field_type_detection.h"
#include "core/models/find_replace_config.h"
#include "core/models/text_to_columns_config.h"
#include "core/models/unique_config.h"
#include "core/models/unpivot_config.h"
#include "core/sql_utils/duckdb_literal_types.h"
#include "core/sql_utils/sql_utils.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

using Json = nlohmann::ordered_json;
using Fields = std::vector<AclField>;

// Tells accepts() how many input lists a kind takes. The first four values look at the number of
// lists alone, so a connected input without fields still counts; twoFilled also needs fields in
// the first two lists.
enum class InputsAccepted { none, one, zeroOrOne, twoOrMore, twoFilled };

using Calculator = std::function<OutputFieldsResult(const InputFieldLists&, const Json&)>;

// One row of the rule table. The calculator isn't guarded by the inputs rule, so it has to cope
// with missing or empty lists by itself.
struct RuleRow {
    // Documents the row for the reader; rowFor() picks rows by position and doesn't compare this
    // value.
    FieldRuleTaskType kind;
    const char* description;
    InputsAccepted inputs;
    Calculator calculate;
};

// --- small helpers ----------------------------------------------------------------------------

std::string textOf(const Json& configuration, const char* key) {
    // On a JSON value that isn't an object, find() returns end(), so a null configuration reads as
    // "" just like a missing key or a non-string value.
    const auto it = configuration.find(key);
    return it != configuration.end() && it->is_string() ? it->get<std::string>() : "";
}

// Strings of a JSON array in their stored order, duplicates included. Elements of another type are
// skipped, and a missing key or a non-array gives an empty list, so callers can't tell "absent"
// from "empty" here; hasKey() makes that distinction.
std::vector<std::string> listOf(const Json& configuration, const std::string& key) {
    std::vector<std::string> out;
    const auto it = configuration.find(key);
    if (it == configuration.end() || !it->is_array()) return out;
    for (const auto& v : *it) {
        if (v.is_string()) out.push_back(v.get<std::string>());
    }
    return out;
}

bool hasKey(const Json& configuration, const std::string& key) {
    return configuration.is_object() && configuration.contains(key);
}

// Case-sensitive, first match wins. The pointer refers into the given list, so it's valid just as
// long as that list isn't changed or destroyed.
const AclField* findByName(const Fields& fields, const std::string& name) {
    for (const auto& f : fields) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

bool hasName(const Fields& fields, const std::string& name) { return findByName(fields, name) != nullptr; }

// Builds a new field from the source's type, position, length and decimals under a name of the
// caller's choice, which may differ from the source's.
AclField freshCopy(const AclField& source, const std::string& name) {
    return AclField(name, source.type, source.startPosition, source.length, source.decimals);
}

// A field that has no source in the input; its start position is 0.
AclField made(const std::string& name, const std::string& category, int length, std::optional<int> decimals) {
    return AclField(name, category, 0, length, decimals);
}

// The first input list, or null when there is no input or the first one has no fields. Calculators
// treat both cases alike, since an empty list gives them nothing to derive from.
const Fields* firstInput(const InputFieldLists& lists) {
    if (lists.empty() || lists.front().empty()) return nullptr;
    return &lists.front();
}

OutputFieldsResult noResult(const InputFieldLists&, const Json&) { return std::nullopt; }

OutputFieldsResult passThrough(const InputFieldLists& lists, const Json&) {
    const Fields* input = firstInput(lists);
    if (input == nullptr) return std::nullopt;
    return *input;
}

// Unlike passThrough, a missing input gives an empty list and not "no result": this kind is
// allowed to run without an input, so having no output fields is a definite answer.
OutputFieldsResult setVariable(const InputFieldLists& lists, const Json&) {
    const Fields* input = firstInput(lists);
    return input == nullptr ? Fields{} : *input;
}

// --- per kind ---------------------------------------------------------------------------------

OutputFieldsResult extractData(const InputFieldLists& lists, const Json& configuration) {
    const Fields* input = firstInput(lists);
    if (input == nullptr) return std::nullopt;
    const auto selected = listOf(configuration, "selectedFields");
    // No selection means all fields, so an empty or missing selectedFields isn't an empty output.
    if (selected.empty()) return *input;
    const std::set<std::string> wanted(selected.begin(), selected.end());
    Fields out;
    // Walking the input and not the selection keeps the input's field order and drops selected
    // names the input doesn't have. With input A, B, C and selection C, A, X the output is A, C.
    for (const auto& f : *input) {
        if (wanted.count(f.name) > 0) out.push_back(f);
    }
    return out;
}

OutputFieldsResult append(const InputFieldLists& lists, const Json& configuration) {
    if (lists.empty()) return std::nullopt;
    // The first list sets the order and wins on repeated names: A, B followed by B, C gives A, B,
    // C, with B's type and length taken from the first list. Names differing in case count as
    // different fields.
    Fields out = lists.front();
    for (std::size_t i = 1; i < lists.size(); ++i) {
        for (const auto& f : lists[i]) {
            if (!hasName(out, f.name)) out.push_back(f);
        }
    }
    // The extra column is switched on by a marker inside the configuration text, and is left out
    // when an input already brings a field of that name.
    if (config_text::contains(textOf(configuration, "inputData"), "|SOURCETABLE") && !hasName(out, "Source_Table")) {
        out.push_back(made("Source_Table", "Character", 50, std::nullopt));
    }
    return out;
}

// Join Table and Duplicates read the task's connections and its configuration text, so their one
// rule lives with field propagation (OutputFieldRuleTable); the calculator never comes here for them.
OutputFieldsResult byFieldPropagation(const InputFieldLists&, const Json&) { return std::nullopt; }

// Reads "groups|list|list" from inputData, each part separated by commas. Output order is group
// columns, then the fields of the second and third parts, then a record count when there are
// groups. A repeated column name is added once.
OutputFieldsResult summarize(const InputFieldLists& lists, const Json& configuration) {
    const Fields* input = firstInput(lists);
    if (input == nullptr) return std::nullopt;
    const std::string text = textOf(configuration, "inputData");
    Fields out;
    // Without configuration text the output is empty; from here on, split() gets non-empty text
    // and parts[0] is read unconditionally.
    if (text.empty()) return out;
    const auto parts = config_text::split(text, '|');
    const auto groups = parts[0].empty() ? std::vector<std::string>{} : config_text::split(parts[0], ',');
    std::set<std::string> seen;
    // Keeps the first field of each name; the set answers the duplicate check while the vector
    // keeps the order.
    auto add = [&](AclField f) {
        if (seen.insert(f.name).second) out.push_back(std::move(f));
    };
    // A name the input doesn't have still yields a column, with an empty type and length 0, so the
    // configured column stays visible in the prediction.
    auto lookup = [&](const std::string& name) {
        const AclField* f = findByName(*input, name);
        return f != nullptr ? *f : AclField(name, "", 0, 0);
    };
    for (const auto& token : groups) {
        const auto pieces = config_text::split(token, ':');
        const AclField field = lookup(pieces[0]);
        // Only a DATETIME field with a part after the colon is turned into a date-part column. Any
        // other token is copied under its whole text, so "Region" stays "Region".
        if (pieces.size() < 2 || config_text::toUpper(field.type) != "DATETIME") {
            add(freshCopy(field, token));
            continue;
        }
        // For a DATETIME field OrderDate, the token "OrderDate:month" becomes the numeric column
        // OrderDate_Month, while "OrderDate:weekday" becomes the text column OrderDate_DayOfWeek.
        const std::string& part = pieces[1];
        if (part == "year") add(made(pieces[0] + "_Year", "Numeric", 10, 0));
        else if (part == "month") add(made(pieces[0] + "_Month", "Numeric", 10, 0));
        else if (part == "day") add(made(pieces[0] + "_Day", "Numeric", 10, 0));
        else if (part == "weekday") add(made(pieces[0] + "_DayOfWeek", "Character", 20, std::nullopt));
    }
    // Parts 1 and 2 are both optional; the bound on parts.size() covers a text with fewer
    // separators, and anything after part 2 isn't read here.
    for (std::size_t p = 1; p <= 2 && p < parts.size(); ++p) {
        if (parts[p].empty()) continue;
        for (const auto& name : config_text::split(parts[p], ',')) add(freshCopy(lookup(name), name));
    }
    // The count column comes last because its name is chosen with all the names collected so far
    // in hand. Without groups there is no count column.
    if (!groups.empty()) {
        std::vector<std::string> names;
        for (const auto& f : out) names.push_back(f.name);
        const std::string countName = summarizeGroupRecordCountColumnName(names);
        if (seen.count(countName) == 0) add(made(countName, "Numeric", 12, 0));
    }
    return out;
}

OutputFieldsResult sequence(const InputFieldLists& lists, const Json&) {
    const Fields* input = firstInput(lists);
    if (input == nullptr) return std::nullopt;
    Fields out = *input;
    // The names are checked against the input, so a field already called gap_id is kept as it is
    // and not added again.
    for (const char* name : {"gap_id", "gap_side"}) {
        if (!hasName(*input, name)) out.push_back(made(name, "Numeric", 10, 0));
    }
    return out;
}

// Collects the row, column and subtotal names in one set, so a field used in several roles appears
// once, in input order. With nothing chosen the output is empty, whereas extractData returns all
// fields in that case.
OutputFieldsResult crossTab(const InputFieldLists& lists, const Json& configuration) {
    const Fields* input = firstInput(lists);
    if (input == nullptr) return std::nullopt;
    std::set<std::string> wanted;
    for (const char* key : {"rowFields", "columnFields", "subtotalFields"}) {
        for (const auto& n : listOf(configuration, key)) wanted.insert(n);
    }
    Fields out;
    for (const auto& f : *input) {
        if (wanted.count(f.name) > 0) out.push_back(f);
    }
    return out;
}

// The results layout does not depend on the input fields.
OutputFieldsResult benford(const InputFieldLists&, const Json& configuration) {
    // Either setting is enough to predict the fixed layout; the output stays empty just while both
    // are blank.
    if (config_text::isBlank(textOf(configuration, "benfordField")) &&
        config_text::isBlank(textOf(configuration, "inputData"))) {
        return Fields{};
    }
    return benfordWorkflowOutputFields();
}

// Puts the input fields first, one per name, then a RunningTotal_ column per totalled field in
// configured order.
OutputFieldsResult runningTotals(const InputFieldLists& lists, const Json& configuration) {
    const Fields* input = firstInput(lists);
    if (input == nullptr) return std::nullopt;
    const std::string text = textOf(configuration, "inputData");
    std::vector<std::string> totalled;
    // inputData takes precedence: totalFields is read when that text is empty, not when the text
    // merely lacks a "fields:" part.
    if (!text.empty()) {
        for (const auto& part : config_text::split(text, ';')) {
            if (!config_text::startsWith(part, "fields:")) continue;
            // 7 is the length of "fields:", so "fields:Amount" leaves "Amount". Several such parts
            // add up.
            for (auto& name : config_text::nonBlankParts(part.substr(7))) totalled.push_back(std::move(name));
        }
    } else {
        totalled = listOf(configuration, "totalFields");
    }
    Fields out;
    for (const auto& f : *input) {
        if (!hasName(out, f.name)) out.push_back(f);
    }
    for (const auto& n : totalled) {
        const std::string name = "RunningTotal_" + n;
        // Covers a field totalled twice as well as an input that already has a column of this
        // name.
        if (hasName(out, name)) continue;
        const AclField* f = findByName(*input, n);
        // The new column takes type, length and decimals from the field it totals; a field the
        // input doesn't have is assumed to be Numeric, length 12, with 2 decimals.
        out.push_back(freshCopy(f != nullptr ? *f : made(n, "Numeric", 12, 2), name));
    }
    return out;
}

OutputFieldsResult defineField(const InputFieldLists& lists, const Json& configuration) {
    const Fields* input = firstInput(lists);
    if (input == nullptr) return std::nullopt;
    const std::string text = textOf(configuration, "inputData");
    const auto parts = text.empty() ? std::nullopt : FieldDefinition::namePartAndFormulaPart(text);
    // A definition that can't be split into name and formula, or has no name, leaves the input
    // fields unchanged.
    if (!parts || parts->name.empty()) return *input;
    // The type is settled in order of certainty: the one confirmed in the configuration, then one
    // that is obvious from the formula, then the detector's answer. Length and decimals follow
    // from the type.
    std::string category = FieldDefinition::confirmedAclTypeFromConfig(text).value_or("");
    if (category.empty()) {
        category = DuckDbLiteralTypes::syncAclCategoryIfObvious(parts->formula, *input)
                       .value_or(AclFieldTypeDetector::detectFieldType(parts->formula, *input));
    }
    const std::string lower = config_text::toLower(parts->name);
    const AclField defined(parts->name, category, 0, AclFieldTypeDetector::getDefaultLength(category),
                           AclFieldTypeDetector::getDefaultDecimals(category));
    // A field of this very name is redefined in its place; any other case of it makes a new last one.
    Fields out;
    // With fields Id, Amount, Region, defining Amount gives Id, Amount (new), Region. Defining
    // amount drops the old Amount and gives Id, Region, amount, so no two names are left that
    // differ from the new one just by case.
    bool inPlace = false;
    for (const auto& f : *input) {
        if (config_text::trim(f.name) == config_text::trim(parts->name)) {
            out.push_back(defined);
            inPlace = true;
        } else if (config_text::toLower(f.name) != lower) {
            out.push_back(f);
        }
    }
    if (!inPlace) out.push_back(defined);
    return out;
}

// Reads "field|others" from inputData. "Tags|Id,Name" gives Id, Name, Tags, Tags_Flattened.
OutputFieldsResult flattenFile(const InputFieldLists& lists, const Json& configuration) {
    const Fields* input = firstInput(lists);
    if (input == nullptr) return std::nullopt;
    const auto parts = config_text::split(textOf(configuration, "inputData"), '|');
    // A configured name the input doesn't have is still predicted, as Character of length 10.
    auto fieldOrMade = [&](const std::string& name) {
        const AclField* f = findByName(*input, name);
        return f != nullptr ? *f : made(name, "Character", 10, 0);
    };
    Fields out;
    // The other fields come first, although they are the second part of the text.
    if (parts.size() > 1 && !parts[1].empty()) {
        for (const auto& name : config_text::split(parts[1], ',')) out.push_back(fieldOrMade(name));
    }
    // Relies on split() returning at least one part even for empty text. With no field to flatten,
    // the result is just the other fields.
    if (parts[0].empty()) return out;
    const AclField flattened = fieldOrMade(parts[0]);
    out.push_back(flattened);
    out.push_back(freshCopy(flattened, flattened.name + "_Flattened"));
    return out;
}

OutputFieldsResult unique(const InputFieldLists& lists, const Json& configuration) {
    const Fields* input = firstInput(lists);
    if (input == nullptr) return std::nullopt;
    // The presence of keyFields decides, not its content: an empty keyFields array means no keys
    // and doesn't fall back to inputData.
    const auto keys = hasKey(configuration, "keyFields") ? listOf(configuration, "keyFields")
                                                         : UniqueConfig::parse(textOf(configuration, "inputData")).keyFields;
    Fields out;
    // Without keys the task isn't configured yet, so nothing is predicted, not even the input
    // fields.
    if (keys.empty()) return out;
    for (const auto& f : *input) {
        if (!hasName(out, f.name)) out.push_back(freshCopy(f, f.name));
    }
    // An input field already named UniqueStatus keeps its place and type, and no second one is
    // added.
    if (!hasName(out, "UniqueStatus")) out.push_back(made("UniqueStatus", "Character", 20, std::nullopt));
    return out;
}

OutputFieldsResult textToColumns(const InputFieldLists& lists, const Json& configuration) {
    const Fields* input = firstInput(lists);
    if (input == nullptr) return std::nullopt;
    const auto config = TextToColumnsConfig::parse(textOf(configuration, "inputData"));
    Fields out;
    // An incomplete configuration predicts no fields at all, not the plain input.
    if (!config.isComplete()) return out;
    for (const auto& f : *input) {
        if (!hasName(out, f.name)) out.push_back(freshCopy(f, f.name));
    }
    for (const auto& name : config.outputColumnNames()) {
        // A split column whose name matches an input field isn't added again, so the input's field
        // definition stays.
        if (!hasName(out, name)) out.push_back(made(name, "Character", 255, std::nullopt));
    }
    return out;
}

// --- the table --------------------------------------------------------------------------------

const std::vector<RuleRow>& ruleTable() {
    using K = FieldRuleTaskType;
    using I = InputsAccepted;
    // Built once, on the first call. Rows must follow the order of FieldRuleTaskType: a row
    // inserted elsewhere would hand the kinds after it the rules of their neighbours.
    static const std::vector<RuleRow> rows = {
        {K::openTable, "Open Table: No input fields, outputs all fields from selected table", I::none, noResult},
        {K::doScript, "Do Script: No input/output fields", I::none, noResult},
        {K::extractData, "Extract Data: Single input, outputs selected fields or all fields", I::one, extractData},
        {K::append, "Append: Multiple inputs, outputs combined fields", I::twoOrMore, append},
        {K::sortData, "Sort Data: Single input, outputs same fields as input", I::one, passThrough},
        {K::joinTable, "Join Table: Multiple inputs, outputs selected fields with suffix for duplicates", I::twoOrMore,
         byFieldPropagation},
        {K::exportToExcel, "Export to Excel: Single input, no output fields", I::one, noResult},
        {K::exportToDelimited, "Export to Delimited: Single input, no output fields", I::one, noResult},
        {K::count, "Count: Single input, outputs same fields as input", I::one, passThrough},
        {K::total, "Total: Single input, outputs same fields as input", I::one, passThrough},
        {K::statistics, "Statistics: Single input, outputs same fields as input; exposes aggregate variables", I::one,
         passThrough},
        {K::duplicates, "Duplicates: Single input, outputs selected fields", I::one, byFieldPropagation},
        {K::summarize, "Summarize: Single input, outputs selected fields", I::one, summarize},
        {K::sequence, "Sequence: Single input, outputs input fields + gap_id + gap_side", I::one, sequence},
        {K::crossTab, "Cross Tab: Single input, outputs selected fields", I::one, crossTab},
        {K::benfordAnalysis, "Benford Analysis: Single numeric field input; outputs Benford digit statistics table",
         I::one, benford},
        {K::sample, "Sample: Single input, outputs same fields as input", I::one, passThrough},
        {K::runningTotals, "Running Totals: passthrough all input fields plus RunningTotal_<totalled field>", I::one,
         runningTotals},
        {K::defineField, "Define Field: Single input, outputs input fields plus newly defined field", I::one,
         defineField},
        {K::setVariable, "Set Variable: Zero or one input, outputs same fields as input", I::zeroOrOne, setVariable},
        {K::comments, "Comments: Single input, outputs same fields as input", I::one, passThrough},
        {K::flattenFile, "Flatten File: Single input, outputs other fields, original field, and flattened field with suffix",
         I::one, flattenFile},
        {K::cleanseFields, "Cleanse Fields: Single input; passthrough with optional rename, type convert, NULL replace",
         I::one, cleanseFieldsOutputFields},
        {K::python, "Python: Single input, outputs same fields as input (Stage 1)", I::one, passThrough},
        {K::visualization, "Visualization: Single input, no output fields", I::one, noResult},
        {K::exportToPng, "Export to PNG: Single input from Visualization or Benford, no output fields", I::zeroOrOne,
         noResult},
        {K::unpivot, "Unpivot: detail fields + attribute (String) + value column", I::one, unpivotOutputFields},
        {K::unique, "Unique: all input fields + UniqueStatus (Character)", I::one, unique},
        {K::textToColumns, "Text to Columns: all inputs + split columns (Character)", I::one, textToColumns},
        {K::findAndReplace, "Find and Replace: F fields (+ appended R fields when Append mode)", I::twoFilled,
         findReplaceOutputFields},
    };
    return rows;
}

// The enum value is the row index, unchecked; a new kind needs its row at the same position before
// it is looked up.
const RuleRow& rowFor(FieldRuleTaskType kind) { return ruleTable()[static_cast<std::size_t>(kind)]; }

bool accepts(InputsAccepted inputs, const InputFieldLists& lists) {
    switch (inputs) {
        case InputsAccepted::none: return lists.empty();
        case InputsAccepted::one: return lists.size() == 1;
        case InputsAccepted::zeroOrOne: return lists.size() <= 1;
        case InputsAccepted::twoOrMore: return lists.size() >= 2;
        case InputsAccepted::twoFilled: return lists.size() >= 2 && !lists[0].empty() && !lists[1].empty();
    }
    // Reached just for a value outside the enum, since each named case returns.
    return false;
}

// Expands the list of kinds into one maker per kind, in the order given. Naming a kind here also
// instantiates its TableFieldRules members, whose bodies are in this .cpp and not in the header.
template <FieldRuleTaskType... Kinds>
std::vector<std::function<std::unique_ptr<TaskTypeFieldRules>()>> factories() {
    return {[] { return std::unique_ptr<TaskTypeFieldRules>(new TableFieldRules<Kinds>()); }...};
}

}  // namespace

template <FieldRuleTaskType Kind>
std::string TableFieldRules<Kind>::description() const {
    return rowFor(Kind).description;
}

template <FieldRuleTaskType Kind>
bool TableFieldRules<Kind>::validateInputFields(const InputFieldLists& inputFieldLists) const {
    return accepts(rowFor(Kind).inputs, inputFieldLists);
}

// Doesn't call validateInputFields(), so a caller who needs the input count checked has to ask for
// that separately.
template <FieldRuleTaskType Kind>
OutputFieldsResult TableFieldRules<Kind>::calculateOutputFields(const InputFieldLists& inputFieldLists,
                                                                const Json& configuration) const {
    return rowFor(Kind).calculate(inputFieldLists, configuration);
}

std::unique_ptr<TaskTypeFieldRules> TaskFieldRules::getRulesForTaskType(FieldRuleTaskType type) {
    using K = FieldRuleTaskType;
    // The position in this list must equal the enum value, since the kind is used as the index
    // below. The list is built once and shared by later calls.
    static const auto makers =
        factories<K::openTable, K::doScript, K::extractData, K::append, K::sortData, K::joinTable, K::exportToExcel,
                  K::exportToDelimited, K::count, K::total, K::statistics, K::duplicates, K::summarize, K::sequence,
                  K::crossTab, K::benfordAnalysis, K::sample, K::runningTotals, K::defineField, K::setVariable,
                  K::comments, K::flattenFile, K::cleanseFields, K::python, K::visualization, K::exportToPng,
                  K::unpivot, K::unique, K::textToColumns, K::findAndReplace>();
    // Makes a new object on each call, owned by the caller. The objects carry no state; their
    // answers come from the shared table.
    return makers[static_cast<std::size_t>(type)]();
}

// Matches exactly, including case, so "Do SCRIPT" is found but "Do Script" isn't. A kind may list
// several names, as Crosstab and Cross Tab do.
FieldRuleTaskType fieldRuleTaskTypeFromDisplayName(std::string_view displayName) {
    using K = FieldRuleTaskType;
    static const std::vector<std::pair<K, std::vector<const char*>>> names = {
        {K::openTable, {"Open Table"}}, {K::doScript, {"Do SCRIPT"}}, {K::extractData, {"Extract Data"}},
        {K::append, {"Append"}}, {K::sortData, {"Sort Data"}}, {K::joinTable, {"Join Table"}},
        {K::exportToExcel, {"Export to Excel"}}, {K::exportToDelimited, {"Export to Delimited"}},
        {K::count, {"Count"}}, {K::total, {"Total"}}, {K::statistics, {"Statistics"}},
        {K::duplicates, {"Duplicates"}}, {K::summarize, {"Summarize"}}, {K::sequence, {"Sequence"}},
        {K::crossTab, {"Crosstab", "Cross Tab"}}, {K::benfordAnalysis, {"Benford Analysis"}}, {K::sample, {"Sample"}},
        {K::runningTotals, {"Running Totals"}}, {K::defineField, {"Define Field"}}, {K::setVariable, {"Set Variable"}},
        {K::comments, {"Comments"}}, {K::flattenFile, {"Flatten File"}}, {K::cleanseFields, {"Cleanse Fields"}},
        {K::python, {"Python"}}, {K::visualization, {"Visualization"}}, {K::exportToPng, {"Export to PNG"}},
        {K::unpivot, {"Unpivot"}}, {K::unique, {"Unique"}}, {K::textToColumns, {"Text to Columns"}},
        {K::findAndReplace, {"Find and Replace"}},
    };
    for (const auto& [kind, list] : names) {
        for (const char* n : list) {
            if (displayName == n) return kind;
        }
    }
    // An unknown name can't be told apart from a real "Open Table" by the result.
    return K::openTable;
}

// Renames in place, in list order; the first field of a name keeps it. Id, id, ID becomes Id,
// id_1, ID_2.
void makeDuckDbColumnNamesDistinct(std::vector<AclField>& fields) {
    std::unordered_set<std::string> taken;
    // The next suffix to try per repeated name: names are only ever taken, so every smaller
    // suffix is known to be in use and each one is tried once.
    std::unordered_map<std::string, int> nextSuffix;
    for (auto& f : fields) {
        const std::string lower = config_text::toLower(f.name);
        // Registers the name in lower case; when it is new the field stays untouched.
        if (taken.insert(lower).second) continue;
        int& k = nextSuffix.try_emplace(lower, 1).first->second;
        for (;; ++k) {
            std::string suffix = "_";
            suffix += std::to_string(k);
            // The candidate is claimed in the same step that tests it, so generated names block
            // later ones too: a, a, a_1 becomes a, a_1, a_1_1. The suffix goes onto the name in
            // its own case.
            if (taken.insert(lower + suffix).second) {
                f.name += suffix;
                // Moves past the suffix just used, so the next repeat of this name starts at a
                // free candidate or beyond the known taken ones.
                ++k;
                break;
            }
        }
    }
}

}  // namespace fernhollow
