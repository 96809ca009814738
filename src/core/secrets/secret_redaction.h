#pragma once

#include <string>
#include <vector>

namespace fernhollow {

// Masks what looks like a credential in a text bound for a log, an error or the screen: key=value
// pairs (connection strings, URL queries; braced, quoted and spaced values), JSON members,
// Authorization schemes, passwords in URLs, protected Base64 forms, and every secret value this
// process has resolved, wherever it stands. Pure apart from reading the resolved values; never fails.
std::string redactSecrets(const std::string& text);

// Prints redactSecrets(text) as one console line.
void logSecretSafe(const std::string& text);

// The plain values that resolution handed out in this process, in the forms they were written
// into texts (raw and escaped). redactSecrets masks each of them. Thread-safe.
class ResolvedSecretValues {
public:
    static void remember(const std::string& value);
    static void forgetAll();
    // Masks only the remembered values (and the given ones), longest first.
    static std::string mask(const std::string& text, const std::vector<std::string>& alsoThese = {});
};

}  // namespace fernhollow
