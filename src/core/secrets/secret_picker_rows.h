#pragma once

#include <string>
#include <vector>

namespace fernhollow {

class DuckDbManager;
class SecretsRepository;

// One entry of the variable-or-secret picker.
struct SecretPickRow {
    std::string insertText;  // {{name}} or {{SECRET.<name>.<field>}}
    std::string label;
    std::string detail;
    std::string group;  // "Variables" or "Secrets"
};

// The picker's list: the session's DuckDB variables (without flow-qualified task copies) and
// each secret's insertable fields. Never decrypts anything.
class SecretPickerRows {
public:
    // Variables failing to load are skipped; a failure to list secrets propagates.
    static std::vector<SecretPickRow> load(DuckDbManager& manager, const SecretsRepository& repository);
    // Rows whose label, detail, insert text or group contains the trimmed, lower-cased query.
    static std::vector<SecretPickRow> filter(const std::vector<SecretPickRow>& rows, const std::string& query);
    // Variables first, other groups by name, then by lower-cased label.
    static void sort(std::vector<SecretPickRow>& rows);
};

// Flows and SQL scripts whose text mentions a secret's name ("Flow: x", "SQL Script: y").
class SecretsReferenceScanner {
public:
    static std::vector<std::string> findReferencersForSecret(DuckDbManager& manager, const std::string& secretName);
    // The question before a secret is deleted, listing its referrers when there are any.
    static std::string deletionQuestion(const std::string& secretName, const std::vector<std::string>& referrers);
};

}  // namespace fernhollow
