#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "core/records/acl_field.h"

namespace fernhollow {

// The configuration of a Benford Analysis task; text form "<field>|<digit count>".
struct BenfordTaskConfig {
    std::string benfordField;          // trimmed; empty when not chosen
    int benfordLeadingDigitCount = 1;  // 1..3

    bool isConfigured() const;
};

// Set by the main page when it starts: true in ACL Analytics mode.
extern std::atomic<bool> benfordUsesAclOutputFields;

BenfordTaskConfig parseBenfordInputData(const std::optional<std::string>& inputData);
std::string encodeBenfordInputData(const std::string& field, int digitCount);

// Results layouts; every call builds new records.
std::vector<AclField> benfordAnalysisOutputFields();
std::vector<AclField> benfordAclOutputFields();
// The ACL layout when benfordUsesAclOutputFields is set, else the native one.
std::vector<AclField> benfordWorkflowOutputFields();

// 1..9, 10..99 and 100..999 for one, two and three digits (the count is clamped to 1..3).
int benfordLeadingDigitMin(int digitCount);
int benfordLeadingDigitMax(int digitCount);

// "High" if any text is "High", else "Medium" if any is "Medium", else "Low".
std::string benfordOverallRiskRating(const std::vector<std::string>& risks);

// "Benford_<table>_<field>" with every character outside [a-zA-Z0-9_] replaced by "_".
std::string suggestedBenfordAdhocTableName(const std::string& table, const std::string& field);

}  // namespace fernhollow
