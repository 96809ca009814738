#include "core/secrets/secret_resolver.h"

#include <algorithm>
#include <map>
#include <random>

#include "core/duckdb/duckdb_manager.h"
#include "core/utils/config_text.h"
#include "core/utils/data_protection.h"
#include "core/secrets/secret_redaction.h"
#include "core/secrets/secrets_repository.h"
#include "core/variables/placeholder_scanner.h"
#include "core/variables/placeholder_value_formatter.h"
#include "core/variables/task_variable_placeholder_resolver.h"

namespace fernhollow {

namespace {

constexpr const char* kCannotDecrypt =
    "This secret cannot be decrypted by this Windows user. Please re-enter the password/token in Secrets Manager.";

std::vector<std::string> splitDots(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) return parts;
        start = dot + 1;
    }
}

bool needsOdbcBraces(const std::string& value) {
    if (value.find_first_of(";{}=") != std::string::npos) return true;
    return !value.empty() && (value.front() == ' ' || value.back() == ' ');
}

std::string doubleClosingBraces(const std::string& value) {
    std::string out;
    for (char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    return out;
}

std::string percentEncode(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

// Every secret placeholder of the text, resolved once per name, in text order.
struct Found {
    PlaceholderOccurrence occurrence;
    std::string value;
};

std::vector<Found> resolveAll(const std::string& text, DuckDbManager& manager) {
    std::vector<Found> found;
    if (!containsPlaceholderPattern(text)) return found;
    const SecretsRepository repository(DpapiSecretEncryption::instance());
    const SecretResolver resolver(repository, DpapiSecretEncryption::instance());
    std::map<std::string, ResolvedSecret> cache;
    for (auto& occurrence : scanPlaceholders(text)) {
        auto reference = SecretPlaceholderResolver::tryParse(config_text::trim(occurrence.innerText));
        if (!reference) continue;
        auto cached = cache.find(reference->name);
        if (cached == cache.end()) {
            try {
                cached = cache.emplace(reference->name, resolver.resolveByName(manager, reference->name)).first;
            } catch (const SecretDecryptionException&) {
                throw SecretPlaceholderResolutionException(kCannotDecrypt);
            } catch (const SecretStateError& error) {
                throw SecretPlaceholderResolutionException(error.what());
            }
        }
        const ResolvedSecret& secret = cached->second;
        std::string value = SecretPlaceholderFields::isUsernameField(reference->field) ? secret.username.value_or("")
                                                                                       : secret.value;
        found.push_back({std::move(occurrence), std::move(value)});
    }
    return found;
}

}  // namespace

bool SecretPlaceholderFields::isUsernameField(const std::string& word) {
    return config_text::toLower(config_text::trim(word)) == "username";
}

bool SecretPlaceholderFields::isSecretValueField(const std::string& word) {
    static const char* const words[] = {"password", "api", "token", "value", "secret"};
    const std::string w = config_text::toLower(config_text::trim(word));
    return std::any_of(std::begin(words), std::end(words), [&](const char* known) { return w == known; });
}

bool SecretPlaceholderFields::isKnownField(const std::string& word) {
    return isUsernameField(word) || isSecretValueField(word);
}

std::vector<std::string> SecretPlaceholderFields::pickerFieldsFor(const QxjSecret& secret) {
    std::vector<std::string> fields;
    if (secret.username() && !config_text::trim(*secret.username()).empty()) fields.emplace_back("Username");
    if (!config_text::trim(secret.encryptedSecret()).empty())
        fields.emplace_back(secret.type() == QxjSecretType::apiToken ? "API" : "Password");
    return fields;
}

ResolvedSecret SecretResolver::resolveByName(DuckDbManager& manager, const std::string& name) const {
    auto secret = repository_.getByName(manager, name);
    if (!secret) throw SecretStateError("Secret not found: " + name);
    if (secret->requiresReentry() || secret->encryptedSecret().empty()) throw SecretDecryptionException(name);
    std::string value;
    try {
        value = encryption_.decryptSecret(secret->encryptedSecret());
    } catch (const std::exception& error) {
        repository_.markRequiresReentry(manager, name);
        logSecretSafe("Decrypt failed for secret \"" + name + "\": " + error.what());
        throw SecretDecryptionException(name);
    }
    ResolvedSecretValues::remember(value);
    return {secret->username(), std::move(value)};
}

std::string SecretResolver::resolvePasswordForConnection(DuckDbManager& manager, const std::string& name) const {
    return resolveByName(manager, name).value;
}

std::optional<SecretPlaceholderResolver::Reference> SecretPlaceholderResolver::tryParse(const std::string& inner) {
    const auto parts = splitDots(inner);
    if (parts.size() != 3) return std::nullopt;
    if (config_text::toUpper(config_text::trim(parts[0])) != "SECRET") return std::nullopt;
    Reference reference{config_text::trim(parts[1]), config_text::toLower(config_text::trim(parts[2]))};
    if (reference.name.empty() || !SecretPlaceholderFields::isKnownField(reference.field)) return std::nullopt;
    return reference;
}

bool SecretPlaceholderResolver::containsSecretPlaceholder(const std::string& text) {
    if (!containsPlaceholderPattern(text)) return false;
    for (const auto& occurrence : scanPlaceholders(text))
        if (tryParse(config_text::trim(occurrence.innerText))) return true;
    return false;
}

std::vector<std::string> SecretPlaceholderResolver::referencedSecretNames(const std::string& text) {
    std::vector<std::string> names;
    if (!containsPlaceholderPattern(text)) return names;
    for (const auto& occurrence : scanPlaceholders(text)) {
        const auto reference = tryParse(config_text::trim(occurrence.innerText));
        if (reference && std::find(names.begin(), names.end(), reference->name) == names.end())
            names.push_back(reference->name);
    }
    return names;
}

std::string SecretPlaceholderResolver::escapeFor(const std::string& value, SecretDestination destination,
                                                 const std::string& text, std::size_t offset, std::size_t length) {
    switch (destination) {
        case SecretDestination::plain:
            return value;
        case SecretDestination::url:
            return percentEncode(value);
        case SecretDestination::connectionString: {
            if (!needsOdbcBraces(value)) return value;
            const bool braced = offset > 0 && text[offset - 1] == '{' && offset + length < text.size() &&
                                text[offset + length] == '}';
            return braced ? doubleClosingBraces(value) : "{" + doubleClosingBraces(value) + "}";
        }
        case SecretDestination::sql:
            break;
    }
    PlaceholderOccurrence at{offset, length, text.substr(offset, length), PlaceholderContext::bare};
    for (const auto& occurrence : scanPlaceholders(text))
        if (occurrence.start == offset) at.context = occurrence.context;
    return PlaceholderValueFormatter::formatAt({DbValue(value), "VARCHAR"}, TaskVariableResolveMode::sql, text, at,
                                               "SECRET");
}

std::string SecretPlaceholderResolver::resolve(const std::string& text, DuckDbManager& manager,
                                               SecretDestination destination) {
    if (!containsPlaceholderPattern(text)) return text;
    return stage(text, manager, destination, {}).executedText;
}

SecretStatement SecretPlaceholderResolver::stage(const std::string& text, DuckDbManager& manager,
                                                SecretDestination destination,
                                                const std::function<std::string(const std::string&)>& resolveVariables) {
    const auto found = resolveAll(text, manager);
    // Secrets stand in as markers while the variables resolve, so a value is never read as a
    // placeholder of its own. The nonce keeps a marker from being forged by a variable's value.
    std::random_device random;
    const std::string nonce = std::to_string(random()) + std::to_string(random());
    auto marker = [&](std::size_t i) { return "\x1F" + nonce + "." + std::to_string(i) + "\x1F"; };
    std::string staged;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        staged.append(text, copied, found[i].occurrence.start - copied);
        staged += marker(i);
        copied = found[i].occurrence.start + found[i].occurrence.length;
    }
    staged.append(text, copied, std::string::npos);
    if (resolveVariables) staged = resolveVariables(staged);

    // The logged text gets the placeholders back; the executed one the values, escaped for the
    // place where each placeholder stands in the logged text.
    SecretStatement statement;
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // placeholder spans in loggedText
    std::vector<std::size_t> markerAt;
    std::size_t at = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const std::string m = marker(i);
        const auto pos = staged.find(m, at);
        if (pos == std::string::npos)
            throw SecretPlaceholderResolutionException("A secret placeholder was lost while resolving variables.");
        statement.loggedText.append(staged, at, pos - at);
        const std::string original = text.substr(found[i].occurrence.start, found[i].occurrence.length);
        spans.emplace_back(statement.loggedText.size(), original.size());
        statement.loggedText += original;
        markerAt.push_back(pos);
        at = pos + m.size();
    }
    statement.loggedText.append(staged, at, std::string::npos);

    at = 0;
    std::size_t loggedAt = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const auto [spanStart, spanLength] = spans[i];
        statement.executedText.append(statement.loggedText, loggedAt, spanStart - loggedAt);
        std::string written = escapeFor(found[i].value, destination, statement.loggedText, spanStart, spanLength);
        ResolvedSecretValues::remember(written);
        statement.values.push_back(found[i].value);
        if (written != found[i].value) statement.values.push_back(written);
        statement.executedText += written;
        loggedAt = spanStart + spanLength;
    }
    statement.executedText.append(statement.loggedText, loggedAt, std::string::npos);
    return statement;
}

std::string ImportPlaceholderResolver::resolve(const std::string& text, DuckDbManager& manager,
                                               SecretDestination destination) {
    if (text.find("{{") == std::string::npos) return text;
    auto variables = [&manager](const std::string& staged) {
        if (!TaskVariablePlaceholderResolver::containsPlaceholders(staged)) return staged;
        return TaskVariablePlaceholderResolver::resolve(staged, manager, TaskVariableResolveMode::plain);
    };
    return SecretPlaceholderResolver::stage(text, manager, destination, variables).executedText;
}

std::optional<std::string> ImportPlaceholderResolver::resolveOptional(const std::optional<std::string>& text,
                                                                      DuckDbManager& manager,
                                                                      SecretDestination destination) {
    if (!text) return std::nullopt;
    return resolve(*text, manager, destination);
}

}  // namespace fernhollow
