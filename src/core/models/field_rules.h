#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/records/acl_field.h"

namespace fernhollow {

using InputFieldLists = std::vector<std::vector<AclField>>;
// The output fields of a rule, or none when they cannot be calculated yet.
using OutputFieldsResult = std::optional<std::vector<AclField>>;

// The task kinds of the field rules (no Import Data; the cross-tab member is crossTab).
enum class FieldRuleTaskType {
    openTable, doScript, extractData, append, sortData, joinTable, exportToExcel, exportToDelimited, count, total,
    statistics, duplicates, summarize, sequence, crossTab, benfordAnalysis, sample, runningTotals, defineField,
    setVariable, comments, flattenFile, cleanseFields, python, visualization, exportToPng, unpivot, unique,
    textToColumns, findAndReplace,
};

// Display name of a task (current or former) to its field-rule kind; openTable when none fits.
FieldRuleTaskType fieldRuleTaskTypeFromDisplayName(std::string_view displayName);

// Which output fields a task of one kind produces from its inputs and its configuration map.
class TaskTypeFieldRules {
public:
    virtual ~TaskTypeFieldRules() = default;
    virtual std::string description() const = 0;
    virtual bool validateInputFields(const InputFieldLists& inputFieldLists) const = 0;
    virtual OutputFieldsResult calculateOutputFields(const InputFieldLists& inputFieldLists,
                                                     const nlohmann::ordered_json& configuration) const = 0;
};

// The rule object of every kind is this one class over the kind's row of the rule table.
template <FieldRuleTaskType Kind>
class TableFieldRules final : public TaskTypeFieldRules {
public:
    std::string description() const override;
    bool validateInputFields(const InputFieldLists& inputFieldLists) const override;
    OutputFieldsResult calculateOutputFields(const InputFieldLists& inputFieldLists,
                                             const nlohmann::ordered_json& configuration) const override;
};

using OpenTableFieldRules = TableFieldRules<FieldRuleTaskType::openTable>;
using DoScriptFieldRules = TableFieldRules<FieldRuleTaskType::doScript>;
using ExtractDataFieldRules = TableFieldRules<FieldRuleTaskType::extractData>;
using AppendFieldRules = TableFieldRules<FieldRuleTaskType::append>;
using SortDataFieldRules = TableFieldRules<FieldRuleTaskType::sortData>;
using JoinTableFieldRules = TableFieldRules<FieldRuleTaskType::joinTable>;
using ExportToExcelFieldRules = TableFieldRules<FieldRuleTaskType::exportToExcel>;
using ExportToDelimitedFieldRules = TableFieldRules<FieldRuleTaskType::exportToDelimited>;
using CountFieldRules = TableFieldRules<FieldRuleTaskType::count>;
using TotalFieldRules = TableFieldRules<FieldRuleTaskType::total>;
using StatisticsFieldRules = TableFieldRules<FieldRuleTaskType::statistics>;
using DuplicatesFieldRules = TableFieldRules<FieldRuleTaskType::duplicates>;
using SummarizeFieldRules = TableFieldRules<FieldRuleTaskType::summarize>;
using SequenceFieldRules = TableFieldRules<FieldRuleTaskType::sequence>;
using CrossTabFieldRules = TableFieldRules<FieldRuleTaskType::crossTab>;
using BenfordAnalysisFieldRules = TableFieldRules<FieldRuleTaskType::benfordAnalysis>;
using SampleFieldRules = TableFieldRules<FieldRuleTaskType::sample>;
using RunningTotalsFieldRules = TableFieldRules<FieldRuleTaskType::runningTotals>;
using DefineFieldRules = TableFieldRules<FieldRuleTaskType::defineField>;
using SetVariableRules = TableFieldRules<FieldRuleTaskType::setVariable>;
using CommentsRules = TableFieldRules<FieldRuleTaskType::comments>;
using FlattenFileRules = TableFieldRules<FieldRuleTaskType::flattenFile>;
using CleanseFieldsRules = TableFieldRules<FieldRuleTaskType::cleanseFields>;
using PythonFieldRules = TableFieldRules<FieldRuleTaskType::python>;
using VisualizationFieldRules = TableFieldRules<FieldRuleTaskType::visualization>;
using ExportToPngFieldRules = TableFieldRules<FieldRuleTaskType::exportToPng>;
using UnpivotFieldRules = TableFieldRules<FieldRuleTaskType::unpivot>;
using UniqueFieldRules = TableFieldRules<FieldRuleTaskType::unique>;
using TextToColumnsFieldRules = TableFieldRules<FieldRuleTaskType::textToColumns>;
using FindReplaceFieldRules = TableFieldRules<FieldRuleTaskType::findAndReplace>;

class TaskFieldRules {
public:
    TaskFieldRules() = delete;
    static std::unique_ptr<TaskTypeFieldRules> getRulesForTaskType(FieldRuleTaskType type);
};

// How DuckDB names the columns of CREATE TABLE ... AS when names repeat: compared without case,
// a repeated name gets "_<k>" with the smallest free k. Applied last by the predictions of the
// kinds whose select lists can repeat a name (Join Table, Duplicates).
void makeDuckDbColumnNamesDistinct(std::vector<AclField>& fields);

}  // namespace fernhollow
