/*
 * Prepares the login for an ODBC import: it fills in placeholders, works out the connection's
 * target, checks the saved secrets against that target and only then obtains the password.
 * Resolving merely checks the secrets; binding them to the target is a separate step through
 * bindSecrets, which relies on the names and target stored in the login. Placeholder and variable
 * errors become OdbcFailure, so their text reaches the user as it stands.
 */
#include "core/importers/odbc/odbc_login.h"

#include "core/importers/odbc/odbc_failure.h"
#include "core/importers/odbc/odbc_secret_targets.h"
#include "core/secrets/secret_resolver.h"
#include "core/secrets/secrets_repository.h"
#include "core/utils/config_text.h"
#include "core/utils/data_protection.h"
#include "core/utils/fernhollow_exception.h"
#include "core/variables/task_variable_resolution_exception.h"

namespace fernhollow {

namespace odbc_login_detail {

// Only these four fields are resolved here. The password template keeps its placeholders, because
// odbcPasswordSecretNames must still find the secret names in it.
OdbcImportConfig odbcResolvedFields(const OdbcImportConfig& config, DuckDbManager& manager) {
    return config.copyWith(ImportPlaceholderResolver::resolveOptional(config.host, manager),
                           ImportPlaceholderResolver::resolveOptional(config.port, manager),
                           ImportPlaceholderResolver::resolveOptional(config.database, manager),
                           ImportPlaceholderResolver::resolveOptional(config.uid, manager), std::nullopt,
                           std::nullopt);
}

// The password, and the saved secret's user name when the secret carries one.
ResolvedSecret odbcResolvedPassword(const OdbcImportConfig& config, DuckDbManager& manager, bool& found) {
    // Tells the caller whether a password source exists, since an empty ResolvedSecret would not
    // show it. A named secret wins over the template, and a template without "{{" counts as no
    // source.
    found = true;
    if (config.secretName && !config_text::isBlank(*config.secretName)) {
        const SecretsRepository repository(DpapiSecretEncryption::instance());
        const SecretResolver resolver(repository, DpapiSecretEncryption::instance());
        try {
            return resolver.resolveByName(manager, config_text::trim(*config.secretName));
        } catch (const SecretDecryptionException&) {
            throw OdbcFailure(
                "This secret cannot be decrypted by this Windows user. Please re-enter the password/token in Secrets "
                "Manager.");
        }
    }
    const std::string pattern = config_text::trim(config.passwordTemplate.value_or(""));
    if (!pattern.empty() && config_text::contains(pattern, "{{")) {
        return {std::nullopt, ImportPlaceholderResolver::resolve(pattern, manager)};
    }
    found = false;
    return {};
}

// The saved secrets a password comes from: the named one, and those its template refers to.
std::vector<std::string> odbcPasswordSecretNames(const OdbcImportConfig& config) {
    std::vector<std::string> names;
    if (config.secretName && !config_text::isBlank(*config.secretName)) names.push_back(config_text::trim(*config.secretName));
    const std::string text = config.passwordTemplate.value_or("");
    // Each "{{" is paired with the next "}}", so "{{a}}{{b}}" offers "a" and "b" to the parser.
    // Placeholders it does not take as secret references are passed over, and an unclosed one ends
    // the search.
    for (std::size_t open = text.find("{{"); open != std::string::npos; open = text.find("{{", open + 2)) {
        const std::size_t close = text.find("}}", open + 2);
        if (close == std::string::npos) break;
        if (auto reference = SecretPlaceholderResolver::tryParse(text.substr(open + 2, close - open - 2))) {
            names.push_back(reference->name);
        }
    }
    return names;
}

}  // namespace odbc_login_detail

using namespace odbc_login_detail;

std::vector<std::string> OdbcLogin::maskedValues() const {
    if (!password) return {};
    // Both spellings are needed: the password "a}b" stands in a connection string as "{a}}b}",
    // where a search for the plain form finds nothing.
    return {*password, odbcConnectionValue(*password)};
}

void OdbcLogin::bindSecrets(DuckDbManager& manager) const {
    for (const std::string& name : secretNames) OdbcSecretTargets::requireOrBind(manager, name, target, true);
}

OdbcLogin resolveOdbcLogin(DuckDbManager& manager, const OdbcImportConfig& config) {
    OdbcLogin login;
    try {
        login.config = odbcResolvedFields(config, manager);
        // The target must come from the resolved fields, so that a secret is checked against the
        // real host and not against a placeholder's text.
        login.target = odbcConnectionTarget(login.config);
        login.secretNames = odbcPasswordSecretNames(login.config);
        // This runs for every name before the password is resolved, so an exception here leaves
        // the secrets unread.
        for (const std::string& name : login.secretNames) {
            OdbcSecretTargets::requireOrBind(manager, name, login.target, false);
        }
        bool found = false;
        const ResolvedSecret secret = odbcResolvedPassword(login.config, manager, found);
        if (found) login.password = secret.value;
        // A blank user name is the saved secret's own, when it keeps one.
        if (config_text::isBlank(login.config.uid.value_or("")) && !config_text::isBlank(secret.username.value_or(""))) {
            login.config.uid = config_text::trim(*secret.username);
            login.secretUser = login.config.uid;
        }
    } catch (const SecretPlaceholderResolutionException& error) {
        throw OdbcFailure(error.what());
    } catch (const TaskVariableResolutionException& error) {
        throw OdbcFailure(error.what());
    }
    return login;
}

// Looks at the four fields that odbcResolvedFields fills in, plus the password template.
bool odbcConfigHasPlaceholders(const OdbcImportConfig& config) {
    for (const auto* field : {&config.host, &config.port, &config.database, &config.uid, &config.passwordTemplate}) {
        if (*field && config_text::contains(**field, "{{")) return true;
    }
    return false;
}

}  // namespace fernhollow
