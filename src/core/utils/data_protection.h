#pragma once

#include <filesystem>
#include <string>

#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

// A protect or unprotect call was refused: missing, foreign or unreadable key, or damaged data.
// The message names the call and a code, as "CryptUnprotectData failed (13)".
class WindowsException : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

// A stored form that is not valid Base64, or decrypted bytes that are not valid UTF-8.
class SecretFormatException : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

// Protection of secret values for the current user.
class SecretEncryption {
public:
    virtual ~SecretEncryption() = default;
    // Plain text to the stored form (Base64 text).
    virtual std::string encryptSecret(const std::string& plainText) const = 0;
    // The stored form back to plain text.
    virtual std::string decryptSecret(const std::string& storedForm) const = 0;
};

// The per-user protection: XChaCha20-Poly1305 under a 32-byte key kept in the user's
// application-support folder (mode 0600), created on the first protect call. The stored form is
// the Base64 text (with padding) of nonce followed by ciphertext and tag; a fixed application
// label is bound in as associated data, like DPAPI's optional entropy. Another user's key, a
// missing key or tampered data fail with WindowsException; nothing is ever returned in clear
// unless it authenticated.
class DpapiSecretEncryption final : public SecretEncryption {
public:
    // The 16-character label; changing it makes every stored secret unreadable.
    static constexpr const char* kEntropyLabel = "FERNHOLLOW_VAULT";
    static constexpr const char* kKeyFileName = "data_protection.key";

    // Keeps its key file in `keyFolder` (the application-support folder in the application).
    explicit DpapiSecretEncryption(std::filesystem::path keyFolder);

    // The process-wide instance over appSupportFolder(), made on first use.
    static DpapiSecretEncryption& instance();

    std::string encryptSecret(const std::string& plainText) const override;
    std::string decryptSecret(const std::string& storedForm) const override;

    std::filesystem::path keyFilePath() const;

private:
    std::string _protect(const std::string& bytes) const;
    std::string _unprotect(const std::string& bytes) const;

    std::filesystem::path keyFolder_;
};

}  // namespace fernhollow
