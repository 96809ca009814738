#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/acl_field.h"

namespace fernhollow {

enum class SampleMethod { randomRows, systematic, monetaryUnit };

// What the Sample editor changes: the method and every method's parameters (kept while the user
// switches methods), written as "Random Rows|n|seed", "Systematic Sample|start|interval|" or
// "Monetary Unit Sample|field|n|seed".
class SampleEditorState {
public:
    // Older forms ("Random Percent", "Fixed Interval", "Random", "Cell") are read as well; ACL mode
    // has no monetary unit sampling.
    SampleEditorState(const std::string& config, const std::vector<AclField>& inputs, bool aclMode);

    SampleMethod method = SampleMethod::randomRows;
    std::string rowCount = "100";
    std::string randomSeed;
    std::string startRow = "1";
    std::string interval = "10";
    std::string sampleSize = "10";
    std::string musSeed;
    std::optional<std::string> amountField;

    const std::vector<AclField>& numericFields() const { return numericFields_; }
    void setMethod(SampleMethod next);
    // The first failing check's message, else none.
    std::optional<std::string> problem() const;
    std::string generate() const;

    // A positive whole number, or exactly one {{placeholder}}.
    static bool isPositiveParameter(const std::string& text);
    // Empty, a whole number, or exactly one {{placeholder}}.
    static bool isOptionalSeed(const std::string& text);

private:
    bool isNumericField(const std::string& name) const;
    std::vector<AclField> numericFields_;
};

}  // namespace fernhollow
