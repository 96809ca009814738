#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/models/ai_chat_records.h"
#include "core/models/app_mode.h"

namespace fernhollow {

class SecretEncryption;

// The one settings document of the application, kept in fernhollow_settings.json in the
// application-support folder. Fields are changed in place and saved whole.
class AppSettings {
public:
    static constexpr const char* kFileName = "fernhollow_settings.json";
    static constexpr const char* kLegacyFileName = "quillmere_settings.json";
    static constexpr const char* kDefaultOllamaBaseUrl = "http://localhost:11434";
    static constexpr const char* kDefaultGeminiModel = "gemini-3.5-flash";
    // The downloads page the update check reads and "Open downloads page" opens. There is no
    // published page yet, so none is set and no check goes out until one is entered on the
    // settings page ("Downloads page address").
    static constexpr const char* kDefaultUpdateCheckUrl = "";

    // A fresh object: the values of a first start.
    AppSettings() = default;

    std::optional<std::string> aclExecutablePath;
    bool aclAnalyticsEnabled = false;
    bool pythonEnabled = false;
    std::optional<std::string> pythonExecutablePath;
    std::optional<std::string> pythonScriptsFolder;
    bool snapToGrid = false;
    bool showTaskTableOutputName = false;
    bool showTaskNumberInFlow = true;
    bool showExecutionSummary = false;  // always written as false, never read
    std::string commentDetailLevel = "medium";
    bool quitAclAfterScript = false;
    bool useCustomHeader = false;
    std::optional<std::string> customHeader;
    std::string themeMode = "light";
    bool showSplashOnStartup = false;  // not read, written as false: a start shows no splash
    bool checkForUpdatesOnStartup = true;
    std::string updateCheckUrl = kDefaultUpdateCheckUrl;
    bool aiEnabled = false;
    AIProvider aiProvider = AIProvider::openai;
    std::optional<std::string> aiApiKey;  // plain in memory, protected in the file
    std::optional<std::string> aiCustomGptId;
    std::string aiModel = "gpt-4o-mini";
    std::optional<std::string> geminiApiKey;  // plain in memory, protected in the file
    std::string geminiModel = kDefaultGeminiModel;
    std::string ollamaBaseUrl = kDefaultOllamaBaseUrl;
    std::string ollamaModel = "llama3.2";
    int aiMaxResponseTokens = 1000;
    int aiMaxContextTokens = 4000;
    std::optional<std::string> qxjRules;
    bool startupSetupGuideDismissed = false;
    bool ftxCompleted = false;
    bool ftxSkippedPermanently = false;
    bool ftxInProgress = false;
    std::string ftxCurrentStep;
    double aiExplorerDataPaneFraction = 0.6;
    double aiExplorerQueryPaneFraction = 0.5;
    double sidebarWidth = 180.0;
    double visualizationEditorSettingsFraction = 0.45;

    // Loads from the application-support folder with the user's protection. Never fails: no
    // file, an unreadable file or text that is not a JSON object give a fresh object.
    static AppSettings load();
    static AppSettings load(const std::filesystem::path& folder, const SecretEncryption& encryption);
    // The file a load reads, migrating a legacy quillmere_settings.json first; none when neither
    // file exists.
    static std::optional<std::filesystem::path> _resolveSettingsFileForLoad(const std::filesystem::path& folder);

    // Writes the whole document; false (with a printed line) on any failure. The API keys are
    // protected first; if that fails nothing is written, so a key never reaches the file in clear.
    bool save() const;
    bool save(const std::filesystem::path& folder, const SecretEncryption& encryption) const;

    // Every key, in file order, none as null; the API keys protected.
    nlohmann::ordered_json toJson() const;
    nlohmann::ordered_json toJson(const SecretEncryption& encryption) const;

    // The object to settings with the defaults for missing keys. A value of the wrong type
    // defaults that key alone, with a printed warning, and keeps every other key; a protected
    // key that cannot be read back is left empty with a warning. Throws JsonTypeError only when
    // the document is not a JSON object.
    static AppSettings fromJson(const nlohmann::ordered_json& object);
    static AppSettings fromJson(const nlohmann::ordered_json& object, const SecretEncryption& encryption);

    static double clampVisualizationEditorSettingsFraction(double x);
    static std::string _normalizeGeminiModel(const std::optional<std::string>& model);

    bool isActiveAiProviderConfigured() const;
    ChatSettings toChatSettings() const;
};

}  // namespace fernhollow
