/*
 * These tests check that settings survive a save and a load, that API keys are stored only in
 * protected form, and that damaged input costs as little as possible. The fixture gives each test
 * its own temporary folder, writes or saves a settings file there, loads it and keeps what was
 * printed to stderr for the checks. Two small encryption classes replace the platform one: one
 * gives readable, predictable text and the other refuses every call. A single bad value falls back
 * to its default with a warning, while an unreadable document gives fresh settings.
 */
#include <gtest/gtest.h>

#include "core/models/app_settings.h"
#include "core/utils/console_log.h"
#include "core/utils/data_protection.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;
using fernhollow::testing::TempDir;
using fernhollow::testing::readFile;
using fernhollow::testing::writeFile;

// Visible, deterministic protection so that file texts can be compared byte for byte.
class MarkerEncryption : public SecretEncryption {
public:
    std::string encryptSecret(const std::string& plain) const override { return "P(" + plain + ")"; }
    // Undoes encryptSecret by cutting two characters in front and one at the end: "P(sk-1)" has 7
    // characters, so substr(2, 4) gives "sk-1". The size test comes first because size() - 3 is
    // unsigned and would wrap on shorter text. Text of any other shape throws, which lets a test
    // imitate a key that cannot be unprotected.
    std::string decryptSecret(const std::string& stored) const override {
        if (stored.size() < 3 || stored.rfind("P(", 0) != 0 || stored.back() != ')') {
            throw WindowsException("CryptUnprotectData failed (13)");
        }
        return stored.substr(2, stored.size() - 3);
    }
};

// Fails in both directions, so a save that has a key to protect cannot succeed.
class RefusingEncryption : public SecretEncryption {
public:
    std::string encryptSecret(const std::string&) const override {
        throw WindowsException("CryptProtectData failed (5)");
    }
    std::string decryptSecret(const std::string&) const override {
        throw WindowsException("CryptUnprotectData failed (5)");
    }
};

class AppSettingsTest : public ::testing::Test {
protected:
    // Verbose output is on only during the load, because the file location and migration lines are
    // information and would otherwise be missing from the captured text. It is turned off again so
    // that later tests start without it.
    AppSettings loadQuietly() {
        // Every line, information included (the console prints it with --verbose).
        setVerboseConsole(true);
        ::testing::internal::CaptureStderr();
        AppSettings settings = AppSettings::load(folder.path(), marker);
        printed = ::testing::internal::GetCapturedStderr();
        setVerboseConsole(false);
        return settings;
    }
    // Replaces the whole settings file, so one test can call this repeatedly without values
    // carried over from an earlier text.
    AppSettings loadText(const std::string& text) {
        writeFile(folder / AppSettings::kFileName, text);
        return loadQuietly();
    }
    // Verbose output is not turned on here, so the error lines a test finds after a failed save
    // are ones that print without it.
    bool saveQuietly(const AppSettings& settings, const SecretEncryption& encryption) {
        ::testing::internal::CaptureStderr();
        const bool saved = settings.save(folder.path(), encryption);
        printed = ::testing::internal::GetCapturedStderr();
        return saved;
    }

    TempDir folder;
    MarkerEncryption marker;
    // Holds the stderr text of the latest loadQuietly or saveQuietly call only. Check it before
    // the next call, which overwrites it.
    std::string printed;
};

// The complete compact text of default settings. The comparison is on the dumped string, so a new,
// renamed or moved key, or a real written as an integer (180 for 180.0), fails the test and needs
// a matching change here.
const char* const kFreshJson =
    R"({"aclExecutablePath":null,"aclAnalyticsEnabled":false,"pythonEnabled":false,)"
    R"("pythonExecutablePath":null,"pythonScriptsFolder":null,"snapToGrid":false,)"
    R"("showTaskTableOutputName":false,"showTaskNumberInFlow":true,"showExecutionSummary":false,)"
    R"("commentDetailLevel":"medium","quitAclAfterScript":false,"useCustomHeader":false,)"
    R"("customHeader":null,"themeMode":"light","showSplashOnStartup":false,)"
    R"("checkForUpdatesOnStartup":true,"aiEnabled":false,"aiProvider":"openai","aiApiKey":null,)"
    R"("aiCustomGptId":null,"aiModel":"gpt-4o-mini","geminiApiKey":null,"geminiModel":"gemini-3.5-flash",)"
    R"("ollamaBaseUrl":"http://localhost:11434","ollamaModel":"llama3.2","aiMaxResponseTokens":1000,)"
    R"("aiMaxContextTokens":4000,"qxjRules":null,"startupSetupGuideDismissed":false,"ftxCompleted":false,)"
    R"("ftxSkippedPermanently":false,"ftxInProgress":false,"ftxCurrentStep":"",)"
    R"("aiExplorerDataPaneFraction":0.6,"aiExplorerQueryPaneFraction":0.5,"sidebarWidth":180.0,)"
    R"("visualizationEditorSettingsFraction":0.45,"updateCheckUrl":""})";

TEST_F(AppSettingsTest, FreshSettingsWriteEveryKeyInFileOrder) {
    EXPECT_EQ(AppSettings().toJson(marker).dump(), kFreshJson);
}

// There are two sets of defaults. With no file, aiEnabled, aclAnalyticsEnabled and
// startupSetupGuideDismissed are false, but when a file exists and lacks those keys they read as
// true. Merging the two sets would change what either kind of user sees.
TEST_F(AppSettingsTest, NoFileGivesFreshSettingsAndAnEmptyObjectGivesTheMissingDefaults) {
    const AppSettings fresh = loadQuietly();
    EXPECT_NE(printed.find("Settings file location: " + (folder / AppSettings::kFileName).string()),
              std::string::npos);
    EXPECT_FALSE(fresh.aiEnabled);
    EXPECT_FALSE(fresh.aclAnalyticsEnabled);
    EXPECT_FALSE(fresh.startupSetupGuideDismissed);

    const AppSettings empty = loadText("{}");
    EXPECT_TRUE(empty.aiEnabled);
    EXPECT_TRUE(empty.aclAnalyticsEnabled);
    EXPECT_TRUE(empty.startupSetupGuideDismissed);
    EXPECT_TRUE(empty.showTaskNumberInFlow);
    EXPECT_EQ(empty.geminiModel, "gemini-3.5-flash");
    EXPECT_EQ(empty.ollamaModel, "llama3.2");
}

TEST_F(AppSettingsTest, SaveThenLoadKeepsEveryValueAndTheFileIsByteExact) {
    // The values set below differ from the fresh ones, so a key that is not written or not read
    // back shows up as a default in the comparison.
    AppSettings settings;
    settings.aclExecutablePath = "C:\\ACL\\ACLWin.exe";
    settings.aclAnalyticsEnabled = true;
    settings.pythonEnabled = true;
    settings.pythonExecutablePath = "/usr/bin/python3";
    settings.pythonScriptsFolder = "/srv/scripts";
    settings.snapToGrid = true;
    settings.showTaskTableOutputName = true;
    settings.showTaskNumberInFlow = false;
    settings.showExecutionSummary = true;  // never stored
    settings.commentDetailLevel = "high";
    settings.quitAclAfterScript = true;
    settings.useCustomHeader = true;
    settings.customHeader = "COMMENT \"x\"";
    settings.themeMode = "dark";
    settings.showSplashOnStartup = true;
    settings.checkForUpdatesOnStartup = false;
    settings.aiEnabled = true;
    settings.aiProvider = AIProvider::gemini;
    settings.aiApiKey = "sk-1";
    settings.aiCustomGptId = "g-1";
    settings.aiModel = "gpt-x";
    settings.geminiApiKey = "AIza-2";
    settings.geminiModel = "gemini-9";
    settings.ollamaBaseUrl = "http://127.0.0.1:9";
    settings.ollamaModel = "mistral";
    settings.aiMaxResponseTokens = 2048;
    settings.aiMaxContextTokens = 16000;
    settings.qxjRules = "rule one\nrule two";
    settings.startupSetupGuideDismissed = true;
    settings.ftxCompleted = true;
    settings.ftxSkippedPermanently = true;
    settings.ftxInProgress = true;
    settings.ftxCurrentStep = "canvas";
    settings.aiExplorerDataPaneFraction = 0.7;
    settings.aiExplorerQueryPaneFraction = 0.25;
    settings.sidebarWidth = 240.0;
    settings.visualizationEditorSettingsFraction = 0.5;

    ASSERT_TRUE(saveQuietly(settings, marker));
    const std::string text = readFile(folder / AppSettings::kFileName);
    const AppSettings back = loadQuietly();
    // Writing the loaded settings again must give the same bytes as the file, which covers all
    // stored keys in one check. It works because the marker encryption gives the same text for the
    // same key each time.
    EXPECT_EQ(back.toJson(marker).dump(), text);
    EXPECT_EQ(back.aiApiKey, "sk-1");
    EXPECT_EQ(back.geminiApiKey, "AIza-2");
    EXPECT_EQ(back.aiProvider, AIProvider::gemini);
    // The two flags that are never read are written as false, whatever the document held.
    EXPECT_NE(text.find(R"("showExecutionSummary":false)"), std::string::npos);
    EXPECT_NE(text.find(R"("showSplashOnStartup":false)"), std::string::npos);
    EXPECT_FALSE(back.showSplashOnStartup);
    // The raw string uses the delimiter j because the text itself contains a parenthesis followed
    // by a quote, which would end a plain raw string early.
    EXPECT_NE(text.find(R"j("aiApiKey":{"protected":"P(sk-1)"})j"), std::string::npos);
    EXPECT_NE(text.find(R"("sidebarWidth":240.0)"), std::string::npos);
}

// Runs with DpapiSecretEncryption instead of the marker, whose output contains the key in readable
// form and so could not prove this. Both keys share the words "very-secret", so one search of the
// file covers both, and loading through the same object must give the originals back.
TEST_F(AppSettingsTest, ApiKeysNeverReachTheFileInClear) {
    const DpapiSecretEncryption real(folder / "keys");
    AppSettings settings;
    settings.aiApiKey = "sk-very-secret-openai";
    settings.geminiApiKey = "AIza-very-secret-gemini";
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(settings.save(folder.path(), real));
    const AppSettings back = AppSettings::load(folder.path(), real);
    ::testing::internal::GetCapturedStderr();
    const std::string text = readFile(folder / AppSettings::kFileName);
    EXPECT_EQ(text.find("very-secret"), std::string::npos);
    EXPECT_EQ(back.aiApiKey, "sk-very-secret-openai");
    EXPECT_EQ(back.geminiApiKey, "AIza-very-secret-gemini");
}

// A key may be stored as a bare string or as an object with a "protected" member. The bare form is
// read as it is, and the next save replaces it with the object form, so the change of format needs
// no separate step.
TEST_F(AppSettingsTest, AClearKeyFromAnOlderFileIsAcceptedAndProtectedOnSave) {
    AppSettings settings = loadText(R"({"aiApiKey":"sk-clear","aclExecutablePath":"/opt/acl"})");
    EXPECT_EQ(settings.aiApiKey, "sk-clear");
    ASSERT_TRUE(saveQuietly(settings, marker));
    EXPECT_NE(readFile(folder / AppSettings::kFileName).find(R"j("aiApiKey":{"protected":"P(sk-clear)"})j"),
              std::string::npos);
}

// The marker encryption throws on the first key because its text lacks the "P(" frame. The load
// has to catch that for each key separately: aiApiKey ends up unset, while geminiApiKey and the
// plain values are still read.
TEST_F(AppSettingsTest, AKeyThatCannotBeUnprotectedIsDroppedButEverythingElseLoads) {
    const AppSettings settings =
        loadText(R"j({"aiApiKey":{"protected":"written-by-another-user"},"geminiApiKey":{"protected":"P(ok)"},)j"
                 R"("aclExecutablePath":"/opt/acl","aiModel":"gpt-5"})");
    EXPECT_FALSE(settings.aiApiKey.has_value());
    EXPECT_EQ(settings.geminiApiKey, "ok");
    EXPECT_EQ(settings.aclExecutablePath, "/opt/acl");
    EXPECT_EQ(settings.aiModel, "gpt-5");
    EXPECT_NE(printed.find("Warning: could not read the protected aiApiKey"), std::string::npos);
    // The warning names the key but must not repeat its stored text in the log.
    EXPECT_EQ(printed.find("written-by-another-user"), std::string::npos);
}

// Each case puts one value of the wrong type or range among good neighbours. The bad key takes its
// default with a warning that names it, and the rest of the document still loads.
TEST_F(AppSettingsTest, OneIllTypedValueDefaultsOnlyThatKey) {
    struct Case {
        const char* key;
        const char* value;
        std::function<void(const AppSettings&)> check;
    };
    // The integer keys take neither 1000.0 nor 12.5, and 99999999999 is above the 32-bit limit of
    // 2147483647. For 1000.0 the default is also 1000, so only the warning shows that the value
    // was refused. A refused aiEnabled becomes true, the default for a file that lacks the key,
    // not the false of fresh settings.
    const Case cases[] = {
        {"aiMaxResponseTokens", "1000.0", [](const AppSettings& s) { EXPECT_EQ(s.aiMaxResponseTokens, 1000); }},
        {"aiMaxContextTokens", "12.5", [](const AppSettings& s) { EXPECT_EQ(s.aiMaxContextTokens, 4000); }},
        {"aiMaxContextTokens", "99999999999", [](const AppSettings& s) { EXPECT_EQ(s.aiMaxContextTokens, 4000); }},
        {"aiEnabled", R"("yes")", [](const AppSettings& s) { EXPECT_TRUE(s.aiEnabled); }},
        {"sidebarWidth", R"("wide")", [](const AppSettings& s) { EXPECT_EQ(s.sidebarWidth, 180.0); }},
        {"themeMode", "[1]", [](const AppSettings& s) { EXPECT_EQ(s.themeMode, "light"); }},
        {"customHeader", "{}", [](const AppSettings& s) { EXPECT_FALSE(s.customHeader.has_value()); }},
        {"aiProvider", "3", [](const AppSettings& s) { EXPECT_EQ(s.aiProvider, AIProvider::openai); }},
        {"geminiModel", "7", [](const AppSettings& s) { EXPECT_EQ(s.geminiModel, "gemini-3.5-flash"); }},
        {"aiApiKey", "5", [](const AppSettings& s) { EXPECT_FALSE(s.aiApiKey.has_value()); }},
        {"visualizationEditorSettingsFraction", "false",
         [](const AppSettings& s) { EXPECT_EQ(s.visualizationEditorSettingsFraction, 0.45); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const AppSettings settings = loadText(std::string(R"({"aclExecutablePath":"/opt/acl",)") + "\"" + c.key +
                                              "\":" + c.value +
                                              R"j(,"geminiApiKey":{"protected":"P(g)"},"sidebarWidth2":1})j");
        c.check(settings);
        EXPECT_EQ(settings.aclExecutablePath, "/opt/acl");
        EXPECT_EQ(settings.geminiApiKey, "g");
        EXPECT_NE(printed.find(std::string("Warning: settings value ") + c.key), std::string::npos) << printed;
        // This message belongs to a document that fails as a whole, so its absence shows that the
        // bad value was handled on its own.
        EXPECT_EQ(printed.find("Error loading settings"), std::string::npos);
    }
}

// An array, a string and an empty file are refused just like broken JSON, since the top level must
// be an object. Nothing is rescued from the truncated text, although its path comes before the
// break. The false aiEnabled tells this result apart from an empty object, which gives true.
TEST_F(AppSettingsTest, UnreadableDocumentsGiveFreshSettingsWithAMessage) {
    const char* cases[] = {
        R"({"aclExecutablePath":"/opt/acl","aiEnabled":tr)",  // truncated
        "[]",
        "\"text\"",
        "",
        "{\"themeMode\":\"\xff\"}",  // not UTF-8
    };
    for (const char* text : cases) {
        const AppSettings settings = loadText(text);
        EXPECT_FALSE(settings.aclExecutablePath.has_value()) << text;
        EXPECT_FALSE(settings.aiEnabled);
        EXPECT_NE(printed.find("Error loading settings: "), std::string::npos) << text;
    }
}

// The fallback needs three things: the provider is exactly "ollama", ollamaModel is missing and
// aiModel is present. "Ollama" with a capital is not recognised and reads as openai, so its
// aiModel is not taken over.
TEST_F(AppSettingsTest, OllamaModelFallsBackToTheOlderAiModelOnlyForOllama) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"aiProvider":"ollama","aiModel":"qwen2"})", "qwen2"},
        {R"({"aiProvider":"gemini","aiModel":"qwen2"})", "llama3.2"},
        {R"({"aiProvider":"ollama"})", "llama3.2"},
        {R"({"aiProvider":"ollama","aiModel":"qwen2","ollamaModel":"phi3"})", "phi3"},
        {R"({"aiProvider":"Ollama","aiModel":"qwen2"})", "llama3.2"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(loadText(text).ollamaModel, expected) << text;
    }
    EXPECT_EQ(loadText(R"({"aiProvider":"Ollama"})").aiProvider, AIProvider::openai);
    EXPECT_EQ(loadText(R"({"aiProvider":"ollama"})").aiProvider, AIProvider::ollama);
}

// Trimming comes before the lookup, so " gemini-1.5-pro " is still found among the retired names.
// The lookup is case-sensitive, and a name it does not know passes through trimmed. Blank and
// missing names both give the default.
TEST_F(AppSettingsTest, GeminiModelIsTrimmedAndRetiredModelsMoveToTheDefault) {
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {" gemini-1.5-pro ", "gemini-3.5-flash"}, {"gemini-2.5-flash", "gemini-3.5-flash"},
        {"  ", "gemini-3.5-flash"},               {std::nullopt, "gemini-3.5-flash"},
        {" gemini-exp-7 ", "gemini-exp-7"},        {"Gemini-1.5-Pro", "Gemini-1.5-Pro"},
    };
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(AppSettings::_normalizeGeminiModel(given), expected) << given.value_or("<none>");
    }
}

// A number outside 0.25 to 0.75 is pulled to the nearer limit, whereas a value that is not a
// number takes the default 0.45. Integers are accepted for real settings: 0 counts as a number and
// is clamped to 0.25, and 200 reads as 200.0.
TEST_F(AppSettingsTest, VisualizationFractionIsClampedWhenRead) {
    EXPECT_EQ(loadText(R"({"visualizationEditorSettingsFraction":0.9})").visualizationEditorSettingsFraction, 0.75);
    EXPECT_EQ(loadText(R"({"visualizationEditorSettingsFraction":0})").visualizationEditorSettingsFraction, 0.25);
    EXPECT_EQ(loadText(R"({"sidebarWidth":200})").sidebarWidth, 200.0);
}

// The first load moves the legacy file, so the old name is gone and its values are already in the
// result. The second load finds the new name and prints no migration line.
TEST_F(AppSettingsTest, ALegacyFileMovesToTheNewNameOnce) {
    writeFile(folder / AppSettings::kLegacyFileName, R"({"aclExecutablePath":"/legacy/acl"})");
    const AppSettings first = loadQuietly();
    EXPECT_EQ(first.aclExecutablePath, "/legacy/acl");
    EXPECT_NE(printed.find("Migrated settings from quillmere_settings.json to fernhollow_settings.json"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / AppSettings::kLegacyFileName));
    EXPECT_TRUE(std::filesystem::exists(folder / AppSettings::kFileName));

    const AppSettings second = loadQuietly();
    EXPECT_EQ(second.aclExecutablePath, "/legacy/acl");
    EXPECT_EQ(printed.find("Migrated"), std::string::npos);
}

// With both files present no migration takes place. The legacy file is neither read into the
// result nor deleted.
TEST_F(AppSettingsTest, ACurrentFileWinsOverALegacyOne) {
    writeFile(folder / AppSettings::kLegacyFileName, R"({"aclExecutablePath":"/legacy"})");
    writeFile(folder / AppSettings::kFileName, R"({"aclExecutablePath":"/current"})");
    EXPECT_EQ(loadQuietly().aclExecutablePath, "/current");
    EXPECT_TRUE(std::filesystem::exists(folder / AppSettings::kLegacyFileName));
}

// A failed save reports false and prints the cause instead of throwing. Protection has to succeed
// before the existing file is touched, otherwise the refused key would cost the user the settings
// already stored.
TEST_F(AppSettingsTest, SaveFailuresReturnFalseAndKeepTheOldFile) {
    writeFile(folder / AppSettings::kFileName, R"({"aclExecutablePath":"/kept"})");
    AppSettings settings;
    settings.aiApiKey = "sk-must-not-leak";
    EXPECT_FALSE(saveQuietly(settings, RefusingEncryption()));
    EXPECT_NE(printed.find("Error saving settings: CryptProtectData failed (5)"), std::string::npos);
    EXPECT_EQ(readFile(folder / AppSettings::kFileName), R"({"aclExecutablePath":"/kept"})");

    // A regular file stands where a parent folder would be needed, so the target folder cannot be
    // created. These settings hold no key, so the failure comes from the file system and not from
    // encryption.
    writeFile(folder / "blocker", "x");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(AppSettings().save(folder / "blocker" / "sub", marker));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error saving settings: "), std::string::npos);
}

// One settings object is switched from provider to provider while the earlier values stay set.
// This shows that both the configured check and toChatSettings look only at the active provider.
TEST_F(AppSettingsTest, ActiveProviderConfigurationAndChatSettings) {
    AppSettings settings;
    settings.aiEnabled = true;
    // A key of blanks counts as no key.
    settings.aiApiKey = "  ";
    EXPECT_FALSE(settings.isActiveAiProviderConfigured());
    settings.aiApiKey = "sk";
    settings.aiCustomGptId = "g-1";
    EXPECT_TRUE(settings.isActiveAiProviderConfigured());
    ChatSettings chat = settings.toChatSettings();
    EXPECT_EQ(chat.apiKey, "sk");
    EXPECT_EQ(chat.customGptId, "g-1");
    EXPECT_EQ(chat.model, "gpt-4o-mini");
    EXPECT_FALSE(chat.ollamaBaseUrl.has_value());

    settings.aiProvider = AIProvider::gemini;
    // The openai key is still set, but it does not make gemini configured.
    EXPECT_FALSE(settings.isActiveAiProviderConfigured());
    settings.geminiApiKey = "AIza";
    EXPECT_TRUE(settings.isActiveAiProviderConfigured());
    chat = settings.toChatSettings();
    EXPECT_EQ(chat.apiKey, "AIza");
    EXPECT_EQ(chat.model, "gemini-3.5-flash");
    // aiCustomGptId is still "g-1" in the settings; it is passed on for openai only.
    EXPECT_FALSE(chat.customGptId.has_value());

    settings.aiProvider = AIProvider::ollama;
    settings.aiMaxResponseTokens = 77;
    // Ollama needs no API key, and the keys of the other providers must not be handed over to it.
    // What it does need is a model name that is not blank.
    EXPECT_TRUE(settings.isActiveAiProviderConfigured());
    chat = settings.toChatSettings();
    EXPECT_FALSE(chat.apiKey.has_value());
    EXPECT_EQ(chat.model, "llama3.2");
    EXPECT_EQ(chat.ollamaBaseUrl, "http://localhost:11434");
    EXPECT_EQ(chat.maxResponseTokens, 77);
    settings.ollamaModel = " ";
    EXPECT_FALSE(settings.isActiveAiProviderConfigured());

    // The model is restored first, so that only the switched-off aiEnabled can cause the final
    // false.
    settings.ollamaModel = "llama3.2";
    settings.aiEnabled = false;
    EXPECT_FALSE(settings.isActiveAiProviderConfigured());
}

}  // namespace
}  // namespace fernhollow
