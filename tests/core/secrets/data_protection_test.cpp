/*
 * Encrypts texts with DpapiSecretEncryption over temporary key folders and checks what can be read
 * back. The first encryptSecret creates the key file and decryptSecret needs that same file, so
 * the tests on foreign, missing or damaged keys change the folder or the file between the two
 * calls. Unusable keys or altered data must give WindowsException; stored text that is not base64,
 * or decrypted bytes that are not UTF-8, must give SecretFormatException.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/utils/data_protection.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using fernhollow::testing::TempDir;
using fernhollow::testing::readFile;
using fernhollow::testing::writeFile;

// Only the start of the message is compared, so the detail in parentheses may vary. ADD_FAILURE
// records the miss and lets the calling test go on.
void expectUnprotectFailure(const DpapiSecretEncryption& encryption, const std::string& stored) {
    try {
        encryption.decryptSecret(stored);
        ADD_FAILURE() << "decryption succeeded";
    } catch (const WindowsException& error) {
        EXPECT_EQ(std::string(error.what()).rfind("CryptUnprotectData failed (", 0), 0u) << error.what();
    }
}

TEST(DpapiSecretEncryption, RoundTripsTextsOfEveryKind) {
    TempDir folder;
    const DpapiSecretEncryption encryption(folder.path());
    const std::vector<std::string> texts = {"sk-abc123", "", "p\u00e4ss w\u00f6rd \u20ac \U0001F511",
                                            "quote \" and ' and \\", std::string(5000, 'x')};
    for (const std::string& text : texts) {
        const std::string stored = encryption.encryptSecret(text);
        // Searching for an empty string always finds it at position 0, so the check would fail for
        // the empty text.
        if (!text.empty()) {
            EXPECT_EQ(stored.find(text), std::string::npos);
        }
        EXPECT_EQ(encryption.decryptSecret(stored), text);
    }
}

TEST(DpapiSecretEncryption, CreatesAPrivateKeyFileOnFirstProtect) {
    TempDir folder;
    // Neither folder level exists yet, so the first encryption has to create both. Constructing
    // the object alone makes no key file.
    const DpapiSecretEncryption encryption(folder / "nested" / "support");
    EXPECT_FALSE(std::filesystem::exists(encryption.keyFilePath()));
    const std::string first = encryption.encryptSecret("value");
    ASSERT_TRUE(std::filesystem::exists(encryption.keyFilePath()));
    struct stat info {};
    ASSERT_EQ(::stat(encryption.keyFilePath().c_str(), &info), 0);
    // The mask drops the file type bits; 0600 means that only the owner may read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600);
    EXPECT_EQ(std::filesystem::file_size(encryption.keyFilePath()), 32u);
    // The key is reused, and each protection uses a fresh nonce.
    const std::string key = readFile(encryption.keyFilePath());
    const std::string second = encryption.encryptSecret("value");
    EXPECT_EQ(readFile(encryption.keyFilePath()), key);
    EXPECT_NE(first, second);
    EXPECT_EQ(encryption.decryptSecret(first), "value");
}

TEST(DpapiSecretEncryption, AnotherUsersKeyOrNoKeyCannotReadTheValue) {
    TempDir mine;
    TempDir theirs;
    const DpapiSecretEncryption me(mine.path());
    const DpapiSecretEncryption them(theirs.path());
    them.encryptSecret("their own");  // gives them a key of their own
    const std::string stored = me.encryptSecret("my secret");
    expectUnprotectFailure(them, stored);

    TempDir empty;
    const DpapiSecretEncryption nobody(empty.path());
    expectUnprotectFailure(nobody, stored);
    EXPECT_FALSE(std::filesystem::exists(nobody.keyFilePath())) << "reading must not create a key";
}

TEST(DpapiSecretEncryption, TamperedOrTruncatedDataIsRefused) {
    TempDir folder;
    const DpapiSecretEncryption encryption(folder.path());
    const std::string stored = encryption.encryptSecret("secret value");
    // Flip a character in the nonce, in the ciphertext and in the tag.
    for (std::size_t position : {std::size_t{2}, stored.size() / 2, stored.size() - 4}) {
        std::string tampered = stored;
        // Puts in a different letter that is still valid base64, so the failure comes from the
        // integrity check and not from the format check. Four from the end is the start of the
        // last base64 group, where padding cannot stand.
        tampered[position] = tampered[position] == 'A' ? 'B' : 'A';
        expectUnprotectFailure(encryption, tampered);
    }
    // Sixteen characters are whole base64 groups and decode to 12 bytes, so this is refused as too
    // short, not as malformed.
    expectUnprotectFailure(encryption, stored.substr(0, 16));
    expectUnprotectFailure(encryption, "");
}

TEST(DpapiSecretEncryption, ADamagedKeyFileIsNeitherUsedNorReplaced) {
    TempDir folder;
    const DpapiSecretEncryption encryption(folder.path());
    const std::string stored = encryption.encryptSecret("value");
    writeFile(encryption.keyFilePath(), "short");
    expectUnprotectFailure(encryption, stored);
    // A new key written over the damaged one would make earlier values unreadable for good, so
    // encryption has to fail.
    EXPECT_THROW(encryption.encryptSecret("other"), WindowsException);
    EXPECT_EQ(readFile(encryption.keyFilePath()), "short");
}

TEST(DpapiSecretEncryption, NonBase64StoredFormsFailAsFormatErrors) {
    TempDir folder;
    const DpapiSecretEncryption encryption(folder.path());
    // In turn: characters outside the alphabet, a length that is no multiple of four, data after
    // the padding, and a space inside.
    for (const char* text : {"not base64!", "abc", "QUJD=x", "QU JD"}) {
        EXPECT_THROW(encryption.decryptSecret(text), SecretFormatException) << text;
    }
}

TEST(DpapiSecretEncryption, DecryptedBytesMustBeStrictUtf8) {
    TempDir folder;
    const DpapiSecretEncryption encryption(folder.path());
    // A byte that UTF-8 never uses, a cut two-byte sequence, an encoded surrogate and an overlong
    // "/".
    for (const std::string& bytes : {std::string("\xff"), std::string("a\xc3"), std::string("\xed\xa0\x80"),
                                    std::string("\xc0\xaf")}) {
        EXPECT_THROW(encryption.decryptSecret(encryption.encryptSecret(bytes)), SecretFormatException);
    }
}

TEST(DpapiSecretEncryption, AKeyFolderThatCannotBeCreatedFailsTheProtect) {
    TempDir folder;
    // A regular file stands where a parent folder is needed, so "sub" cannot be created beneath
    // it.
    writeFile(folder / "file", "x");
    const DpapiSecretEncryption encryption(folder / "file" / "sub");
    try {
        encryption.encryptSecret("value");
        ADD_FAILURE() << "protect succeeded";
    } catch (const WindowsException& error) {
        EXPECT_EQ(std::string(error.what()).rfind("CryptProtectData failed (", 0), 0u);
    }
}

}  // namespace
}  // namespace fernhollow
