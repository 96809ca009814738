/*
 * Seals secrets with XChaCha20-Poly1305 from libsodium under a key read from a file, and opens
 * them again. Encrypting runs _protect, which creates the key file if it is absent, and then
 * Base64-encodes the result; decrypting undoes the Base64, runs _unprotect and checks the plain
 * bytes as UTF-8. The key is read from disk per call instead of being cached, so calls share only
 * the file. The key file helpers report plain codes, which _protect and _unprotect turn into
 * exceptions.
 */
#include "core/utils/data_protection.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/utils/app_paths.h"

namespace fernhollow {
namespace {

// Windows error codes the callers of DPAPI know: the key is not there / the data is not valid.
constexpr int kErrorFileNotFound = 2;
// Covers a key file of the wrong length, sealed bytes that are too short and a failed
// authentication alike.
constexpr int kErrorInvalidData = 13;
// Negative, so it cannot coincide with an errno value.
constexpr int kSodiumUnavailable = -1;

constexpr std::size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;

using Key = std::array<unsigned char, kKeyBytes>;

[[noreturn]] void protectFailed(int code) {
    throw WindowsException("CryptProtectData failed (" + std::to_string(code) + ")");
}

[[noreturn]] void unprotectFailed(int code) {
    throw WindowsException("CryptUnprotectData failed (" + std::to_string(code) + ")");
}

// The static runs sodium_init once, even with several threads; a failure is remembered for the
// rest of the process.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Wipes the key from memory when it goes out of scope.
struct KeyGuard {
    Key key{};
    // sodium_memzero is not optimised away as a plain memset of a dying object may be, and the
    // destructor also runs when an exception leaves the scope.
    ~KeyGuard() { sodium_memzero(key.data(), key.size()); }
};

// Reads exactly one key. Returns the errno-style reason on failure, 0 on success.
int readKeyFile(const std::filesystem::path& path, Key& key) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only an absent file gets this code, because _protect answers it by creating a key; a
        // file that exists but cannot be opened must not lead there.
        return errno == ENOENT ? kErrorFileNotFound : errno;
    }
    // One byte more than a key, so an overlong file shows: 33 bytes or more give a total of 33,
    // which is refused.
    std::array<unsigned char, kKeyBytes + 1> buffer{};
    std::size_t total = 0;
    while (total < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + total, buffer.size() - total);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // End of file and a read error both stop the loop; the length check below then decides.
        if (got <= 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    ::close(fd);
    const bool wellFormed = total == kKeyBytes;
    if (wellFormed) {
        std::memcpy(key.data(), buffer.data(), kKeyBytes);
    }
    sodium_memzero(buffer.data(), buffer.size());
    return wellFormed ? 0 : kErrorInvalidData;
}

// write may accept only part of the data, so the loop continues from what was taken and retries
// after a signal.
bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    std::size_t written = 0;
    while (written < size) {
        const ssize_t put = ::write(fd, data + written, size - written);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(put);
    }
    return true;
}

// Creates the key file with a fresh random key, atomically: the key is written to a private
// temporary file and linked into place, so a concurrent first use never sees half a key and
// the first writer wins. Returns 0 or the errno of the failing step.
int createKeyFile(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        return error.value();
    }
    // It lies beside the final file because link cannot cross file systems; the process id and
    // random number keep simultaneous creators apart.
    const std::filesystem::path temporary =
        path.string() + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(randombytes_random());
    // The owner-only mode applies from creation, so the key is at no time readable by other users.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        return errno;
    }
    KeyGuard fresh;
    randombytes_buf(fresh.key.data(), fresh.key.size());
    int result = 0;
    // The bytes are flushed before the link below gives them their final name, so that name does
    // not appear ahead of its contents.
    if (!writeAll(fd, fresh.key.data(), fresh.key.size()) || ::fsync(fd) != 0) {
        result = errno != 0 ? errno : EIO;
    }
    ::close(fd);
    // Unlike rename, link never replaces an existing file. EEXIST counts as success: another
    // creator won, and _protect reads that key afterwards.
    if (result == 0 && ::link(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        result = errno;
    }
    ::unlink(temporary.c_str());
    return result;
}

bool isValidUtf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        std::size_t extra = 0;
        std::uint32_t codePoint = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            codePoint = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            codePoint = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            codePoint = lead & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra and must lie inside the text: with size 3,
        // a three-byte lead at index 1 would need index 3.
        if (i + extra >= size) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) {
                return false;
            }
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3F);
        }
        // Indexed by the number of continuation bytes, this refuses overlong forms: C0 80 decodes
        // to 0, below the 0x80 a two-byte form must reach.
        static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (codePoint < kSmallest[extra] || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

std::string toBase64(const std::string& bytes) {
    const std::size_t capacity = sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    std::string encoded(capacity, '\0');
    sodium_bin2base64(encoded.data(), capacity, reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    // The capacity includes the terminating NUL, which must not stay in the text: 40 bytes need 57
    // characters of room and give 56.
    encoded.resize(std::strlen(encoded.c_str()));
    return encoded;
}

std::string fromBase64(const std::string& text) {
    // An upper bound of three bytes per four characters plus a spare group; the real length is set
    // after decoding.
    std::string decoded(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    const int status = sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(),
                                         text.data(), text.size(), nullptr, &length, &end,
                                         sodium_base64_VARIANT_ORIGINAL);
    // Given an end pointer, the decoder can succeed while stopping early, so unread trailing
    // characters are caught by comparing positions.
    if (status != 0 || end != text.data() + text.size()) {
        throw SecretFormatException("The stored secret is not valid Base64");
    }
    decoded.resize(length);
    return decoded;
}

}  // namespace

DpapiSecretEncryption::DpapiSecretEncryption(std::filesystem::path keyFolder)
    : keyFolder_(std::move(keyFolder)) {}

DpapiSecretEncryption& DpapiSecretEncryption::instance() {
    static DpapiSecretEncryption shared(appSupportFolder());
    return shared;
}

std::filesystem::path DpapiSecretEncryption::keyFilePath() const {
    return keyFolder_ / kKeyFileName;
}

std::string DpapiSecretEncryption::encryptSecret(const std::string& plainText) const {
    return toBase64(_protect(plainText));
}

std::string DpapiSecretEncryption::decryptSecret(const std::string& storedForm) const {
    const std::string plain = _unprotect(fromBase64(storedForm));
    // Authentication proves the bytes are unchanged, not that they are text.
    if (!isValidUtf8(plain)) {
        throw SecretFormatException("The decrypted secret is not valid UTF-8");
    }
    return plain;
}

std::string DpapiSecretEncryption::_protect(const std::string& bytes) const {
    if (!sodiumReady()) {
        protectFailed(kSodiumUnavailable);
    }
    KeyGuard guard;
    int status = readKeyFile(keyFilePath(), guard.key);
    if (status == kErrorFileNotFound) {
        if (const int created = createKeyFile(keyFilePath()); created != 0) {
            protectFailed(created);
        }
        // Reading the file again, instead of using the key just generated, makes concurrent first
        // users agree on the one that was linked.
        status = readKeyFile(keyFilePath(), guard.key);
    }
    if (status != 0) {
        protectFailed(status);
    }
    // Layout is nonce, ciphertext, tag: a 5-byte secret takes 24 + 5 + 16 = 45 bytes.
    std::string sealed(kNonceBytes + bytes.size() + kTagBytes, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    // A nonce must not repeat under one key; a fresh random one per call also makes equal secrets
    // seal differently.
    randombytes_buf(out, kNonceBytes);
    unsigned long long sealedLength = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        out + kNonceBytes, &sealedLength, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
        reinterpret_cast<const unsigned char*>(kEntropyLabel), std::strlen(kEntropyLabel), nullptr, out,
        guard.key.data());
    sealed.resize(kNonceBytes + static_cast<std::size_t>(sealedLength));
    return sealed;
}

std::string DpapiSecretEncryption::_unprotect(const std::string& bytes) const {
    if (!sodiumReady()) {
        unprotectFailed(kSodiumUnavailable);
    }
    // Keeps the subtraction for the plain size below from wrapping around; exactly 40 bytes is an
    // empty secret and is allowed.
    if (bytes.size() < kNonceBytes + kTagBytes) {
        unprotectFailed(kErrorInvalidData);
    }
    // A missing key is never created here: a fresh key could not open anything stored before.
    KeyGuard guard;
    if (const int status = readKeyFile(keyFilePath(), guard.key); status != 0) {
        unprotectFailed(status);
    }
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::string plain(bytes.size() - kNonceBytes - kTagBytes, '\0');
    unsigned long long plainLength = 0;
    // The label and nonce must equal those used in _protect, or authentication fails just as for
    // altered data.
    const int status = crypto_aead_xchacha20poly1305_ietf_decrypt(
        reinterpret_cast<unsigned char*>(plain.data()), &plainLength, nullptr, in + kNonceBytes,
        bytes.size() - kNonceBytes, reinterpret_cast<const unsigned char*>(kEntropyLabel),
        std::strlen(kEntropyLabel), in, guard.key.data());
    if (status != 0) {
        sodium_memzero(plain.data(), plain.size());
        unprotectFailed(kErrorInvalidData);
    }
    plain.resize(static_cast<std::size_t>(plainLength));
    return plain;
}

}  // namespace fernhollow
