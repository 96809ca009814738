#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/secrets/qxj_secret.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

class DuckDbManager;
class SecretEncryption;
class SecretsRepository;

struct ResolvedSecret {
    std::optional<std::string> username;
    std::string value;
};

// A stored secret this user cannot read, or one marked for re-entry.
class SecretDecryptionException : public FernhollowException {
public:
    explicit SecretDecryptionException(const std::string& secretName)
        : FernhollowException("SecretDecryptionException(" + secretName + ")"), secretName_(secretName) {}
    const std::string& secretName() const { return secretName_; }

private:
    std::string secretName_;
};

// A placeholder that could not be resolved; the message is for the user.
class SecretPlaceholderResolutionException : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

// The field words of {{SECRET.<name>.<field>}}, any letter case.
class SecretPlaceholderFields {
public:
    static bool isUsernameField(const std::string& word);
    static bool isSecretValueField(const std::string& word);
    static bool isKnownField(const std::string& word);
    // What the pickers offer for one secret: "Username" when it has one, then "API" (API tokens)
    // or "Password" when a value is stored.
    static std::vector<std::string> pickerFieldsFor(const QxjSecret& secret);
};

// Decrypts one stored secret. A failed decryption marks the secret for re-entry.
class SecretResolver {
public:
    SecretResolver(const SecretsRepository& repository, const SecretEncryption& encryption)
        : repository_(repository), encryption_(encryption) {}

    ResolvedSecret resolveByName(DuckDbManager& manager, const std::string& name) const;
    std::string resolvePasswordForConnection(DuckDbManager& manager, const std::string& name) const;

private:
    const SecretsRepository& repository_;
    const SecretEncryption& encryption_;
};

// Where a resolved value lands, which decides how it is escaped so it stays one value there.
enum class SecretDestination {
    plain,             // used as it is (a header value, a password field)
    sql,               // DuckDB SQL: a literal, or escaped for the quotes it stands in
    connectionString,  // an ODBC key=value string: braced when it holds ; { } = or edge blanks
    url,               // percent-encoded
};

// A text with secrets in it: what may be logged and shown, and what is run.
struct SecretStatement {
    std::string loggedText;           // secret placeholders as written, every other placeholder resolved
    std::string executedText;         // the secret values in
    std::vector<std::string> values;  // each value, raw and as written, to mask in errors
};

// Replaces {{SECRET.<name>.<field>}} placeholders. Other placeholders are left as they stand.
class SecretPlaceholderResolver {
public:
    struct Reference {
        std::string name;
        std::string field;  // lower case
    };
    // The trimmed inner text of one placeholder, by the grammar; none when it is no secret placeholder.
    static std::optional<Reference> tryParse(const std::string& inner);
    static bool containsSecretPlaceholder(const std::string& text);
    // The names of the secrets the text's placeholders refer to, in order, each once.
    static std::vector<std::string> referencedSecretNames(const std::string& text);

    // The text with every secret placeholder replaced by its escaped value.
    static std::string resolve(const std::string& text, DuckDbManager& manager,
                               SecretDestination destination = SecretDestination::plain);

    // Decrypts the secret placeholders, lets `resolveVariables` resolve the other placeholders
    // while the secrets stand aside, and gives the text to log (placeholders kept) and the text to
    // run (values escaped for the destination), with the values written for later redaction.
    static SecretStatement stage(const std::string& text, DuckDbManager& manager, SecretDestination destination,
                                 const std::function<std::string(const std::string&)>& resolveVariables);

    // The value as it is written at `offset..offset+length` of `text` for the destination.
    static std::string escapeFor(const std::string& value, SecretDestination destination, const std::string& text,
                                 std::size_t offset, std::size_t length);
};

// The one entry point for importer texts: secret placeholders first, then task variables. A
// secret value is never scanned again for placeholders.
class ImportPlaceholderResolver {
public:
    static std::string resolve(const std::string& text, DuckDbManager& manager,
                               SecretDestination destination = SecretDestination::plain);
    static std::optional<std::string> resolveOptional(const std::optional<std::string>& text, DuckDbManager& manager,
                                                      SecretDestination destination = SecretDestination::plain);
};

}  // namespace fernhollow
