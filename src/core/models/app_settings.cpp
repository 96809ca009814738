/*
 * Loads, saves and converts the application settings, with one descriptor table driving both
 * directions: each entry knows its JSON key, how to write its field and, unless it is write-only,
 * how to read it. Loading finds the file, moving a legacy one to the current name if needed,
 * parses it and runs the entries one by one, so a value of the wrong type costs only its own
 * setting. Saving runs the same table and replaces the file through a temporary one. API keys pass
 * through the given SecretEncryption both ways. The last methods derive the assistant's readiness
 * and chat settings from the active provider.
 */
#include "core/models/app_settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <sstream>
#include <vector>

#include "core/utils/console_log.h"
#include "core/utils/data_protection.h"
#include "core/utils/app_paths.h"
#include "core/utils/config_text.h"
#include "core/utils/json_reading.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

// How a protected key is written: {"protected": "<Base64 of the protected bytes>"}. A text in its
// place is a key in clear from an older file; it is accepted and protected by the next save.
constexpr const char* kProtectedMember = "protected";

using config_text::trim;

// An absent text and one of only white space count the same, so a key field filled with spaces
// does not pass as configured.
bool isBlank(const std::optional<std::string>& text) {
    return !text || config_text::isBlank(*text);
}

// Reading context of one document.
struct ReadContext {
    // Both are references, so the context must not outlive the fromJson call that makes it. The
    // whole document is passed because ollamaModel may have to look at other keys.
    const Json& document;
    const SecretEncryption& encryption;
};

// One key of the settings file: how it is written and how it is read. `read` gets the value
// (nullptr when the key is missing or null) and throws JsonTypeError for a value of the wrong
// type; it is then called again with nullptr, so that key alone takes its missing default.
struct SettingDescriptor {
    const char* key;
    std::function<Json(const AppSettings&, const SecretEncryption&)> write;
    std::function<void(AppSettings&, const Json*, const ReadContext&)> read;  // empty: never read
};

// Names the type that was found but not the value, because the message ends up in the log and the
// value may be an API key.
[[noreturn]] void wrongType(const char* key, const char* expected, const Json& value) {
    throw JsonTypeError("\"" + std::string(key) + "\" must be " + expected + ", found " + value.type_name());
}

// The returned functions keep the key as a bare pointer, as the other factories do, so it must be
// a string literal or something else that lives as long as the table. `missing` applies to an
// absent key, a null and, through the second call, a value of the wrong type.
SettingDescriptor boolSetting(const char* key, bool AppSettings::*member, bool missing) {
    return {key, [member](const AppSettings& s, const SecretEncryption&) { return Json(s.*member); },
            [key, member, missing](AppSettings& s, const Json* value, const ReadContext&) {
                if (value && !value->is_boolean()) {
                    wrongType(key, "a bool", *value);
                }
                s.*member = value ? value->get<bool>() : missing;
            }};
}

SettingDescriptor textSetting(const char* key, std::string AppSettings::*member, const char* missing) {
    return {key, [member](const AppSettings& s, const SecretEncryption&) { return Json(s.*member); },
            [key, member, missing](AppSettings& s, const Json* value, const ReadContext&) {
                if (value && !value->is_string()) {
                    wrongType(key, "a text", *value);
                }
                s.*member = value ? value->get<std::string>() : std::string(missing);
            }};
}

SettingDescriptor optionalTextSetting(const char* key, std::optional<std::string> AppSettings::*member) {
    return {key,
            [member](const AppSettings& s, const SecretEncryption&) {
                return json_reading::stringOrNull(s.*member);
            },
            [key, member](AppSettings& s, const Json* value, const ReadContext&) {
                if (value && !value->is_string()) {
                    wrongType(key, "a text", *value);
                }
                s.*member = value ? std::optional<std::string>(value->get<std::string>()) : std::nullopt;
            }};
}

SettingDescriptor integerSetting(const char* key, int AppSettings::*member, int missing) {
    return {key, [member](const AppSettings& s, const SecretEncryption&) { return Json(s.*member); },
            [key, member, missing](AppSettings& s, const Json* value, const ReadContext&) {
                if (!value) {
                    s.*member = missing;
                    return;
                }
                // Numbers with a fraction or exponent are parsed as floating point and refused,
                // even when whole: 1000.0 does not count as an integer here.
                if (!value->is_number_integer()) {
                    wrongType(key, "an integer", *value);
                }
                // The parser stores non-negative integers as unsigned and negative ones as signed,
                // so each form is compared in its own type before narrowing. For example,
                // 3000000000 exceeds 2147483647 and is refused; without the check get<int>() would
                // convert it to a wrong number silently.
                const bool fits = value->is_number_unsigned()
                                      ? value->get<unsigned long long>() <=
                                            static_cast<unsigned long long>(std::numeric_limits<int>::max())
                                      : value->get<long long>() >= std::numeric_limits<int>::min() &&
                                            value->get<long long>() <= std::numeric_limits<int>::max();
                if (!fits) {
                    wrongType(key, "an integer in range", *value);
                }
                s.*member = value->get<int>();
            }};
}

SettingDescriptor realSetting(const char* key, double AppSettings::*member, double missing,
                              double (*adjust)(double) = nullptr) {
    return {key, [member](const AppSettings& s, const SecretEncryption&) { return Json(s.*member); },
            [key, member, missing, adjust](AppSettings& s, const Json* value, const ReadContext&) {
                if (value && !value->is_number()) {
                    wrongType(key, "a number", *value);
                }
                // Whole numbers are accepted too, so 180 reads as 180.0. The optional adjust
                // function runs on the default as well as on a stored value; settings without one
                // take the number as it stands, with no range check.
                const double read = value ? value->get<double>() : missing;
                s.*member = adjust ? adjust(read) : read;
            }};
}

// Written as false whatever the field holds, and never read back.
SettingDescriptor alwaysFalseSetting(const char* key) {
    // The nullptr becomes an empty std::function, which fromJson tests for before calling. The key
    // still appears in each saved file.
    return {key, [](const AppSettings&, const SecretEncryption&) { return Json(false); }, nullptr};
}

SettingDescriptor secretSetting(const char* key, std::optional<std::string> AppSettings::*member) {
    return {key,
            [member](const AppSettings& s, const SecretEncryption& encryption) {
                const auto& plain = s.*member;
                // No key is written as null, which valueOf treats like a missing key on reading,
                // so the absence survives a save and a load without calling the encryption.
                if (!plain) {
                    return Json(nullptr);
                }
                Json wrapped = Json::object();
                wrapped[kProtectedMember] = encryption.encryptSecret(*plain);
                return wrapped;
            },
            [key, member](AppSettings& s, const Json* value, const ReadContext& context) {
                // Cleared first, so that a missing value and a failed decryption both leave no key
                // instead of an earlier one.
                s.*member = std::nullopt;
                if (!value) {
                    return;
                }
                if (value->is_string()) {
                    s.*member = value->get<std::string>();
                    return;
                }
                // The order of the tests matters: contains is asked only of an object, and the
                // constant operator[] may be used only for a member known to exist.
                if (!value->is_object() || !value->contains(kProtectedMember) ||
                    !(*value)[kProtectedMember].is_string()) {
                    wrongType(key, "a protected key", *value);
                }
                // A failed decryption is dealt with here and not passed on, so the remaining
                // settings are still read. The log line names the setting and the error, not the
                // stored text.
                try {
                    s.*member = context.encryption.decryptSecret((*value)[kProtectedMember].get<std::string>());
                } catch (const FernhollowException& error) {
                    logTrace(logText("Warning: could not read the protected ", key, " (", error.what(), "); it must be entered again"));
                }
            }};
}

// The comparison is exact, so "Gemini" with a capital, an unknown name, a missing value and a
// non-text value all give openai.
AIProvider providerFromText(const Json* value) {
    if (value && value->is_string()) {
        const auto text = value->get<std::string>();
        if (text == "gemini") {
            return AIProvider::gemini;
        }
        if (text == "ollama") {
            return AIProvider::ollama;
        }
    }
    return AIProvider::openai;
}

// Folds a missing key and a null into nullptr, so the read functions have one case to handle. The
// pointer leads into the document and is valid only while that lives unchanged.
const Json* valueOf(const Json& document, const char* key) {
    auto it = document.find(key);
    return (it == document.end() || it->is_null()) ? nullptr : &*it;
}

const std::vector<SettingDescriptor>& settingDescriptors() {
    // Built once, on first use. The order of the entries is the order of the keys in the saved
    // file. The defaults given here serve a file that lacks a key; when there is no file at all,
    // load returns a default-constructed AppSettings, whose values come from the class itself.
    static const std::vector<SettingDescriptor> descriptors = {
        optionalTextSetting("aclExecutablePath", &AppSettings::aclExecutablePath),
        boolSetting("aclAnalyticsEnabled", &AppSettings::aclAnalyticsEnabled, true),
        boolSetting("pythonEnabled", &AppSettings::pythonEnabled, false),
        optionalTextSetting("pythonExecutablePath", &AppSettings::pythonExecutablePath),
        optionalTextSetting("pythonScriptsFolder", &AppSettings::pythonScriptsFolder),
        boolSetting("snapToGrid", &AppSettings::snapToGrid, false),
        boolSetting("showTaskTableOutputName", &AppSettings::showTaskTableOutputName, false),
        boolSetting("showTaskNumberInFlow", &AppSettings::showTaskNumberInFlow, true),
        alwaysFalseSetting("showExecutionSummary"),
        textSetting("commentDetailLevel", &AppSettings::commentDetailLevel, "medium"),
        boolSetting("quitAclAfterScript", &AppSettings::quitAclAfterScript, false),
        boolSetting("useCustomHeader", &AppSettings::useCustomHeader, false),
        optionalTextSetting("customHeader", &AppSettings::customHeader),
        textSetting("themeMode", &AppSettings::themeMode, "light"),
        alwaysFalseSetting("showSplashOnStartup"),
        boolSetting("checkForUpdatesOnStartup", &AppSettings::checkForUpdatesOnStartup, true),
        boolSetting("aiEnabled", &AppSettings::aiEnabled, true),
        {"aiProvider",
         [](const AppSettings& s, const SecretEncryption&) { return Json(aiProviderName(s.aiProvider)); },
         [](AppSettings& s, const Json* value, const ReadContext&) {
             // The provider is set before the type is checked, so a non-text value has already
             // become openai. The throw that follows gets the problem logged, and the second call
             // with nullptr gives openai again.
             s.aiProvider = providerFromText(value);
             if (value && !value->is_string()) {
                 wrongType("aiProvider", "a text", *value);
             }
         }},
        secretSetting("aiApiKey", &AppSettings::aiApiKey),
        optionalTextSetting("aiCustomGptId", &AppSettings::aiCustomGptId),
        textSetting("aiModel", &AppSettings::aiModel, "gpt-4o-mini"),
        secretSetting("geminiApiKey", &AppSettings::geminiApiKey),
        {"geminiModel", [](const AppSettings& s, const SecretEncryption&) { return Json(s.geminiModel); },
         [](AppSettings& s, const Json* value, const ReadContext&) {
             if (value && !value->is_string()) {
                 wrongType("geminiModel", "a text", *value);
             }
             // A missing value goes through the same function as a stored one, so the default
             // model name is decided in a single place.
             s.geminiModel = AppSettings::_normalizeGeminiModel(
                 value ? std::optional<std::string>(value->get<std::string>()) : std::nullopt);
         }},
        textSetting("ollamaBaseUrl", &AppSettings::ollamaBaseUrl, AppSettings::kDefaultOllamaBaseUrl),
        {"ollamaModel", [](const AppSettings& s, const SecretEncryption&) { return Json(s.ollamaModel); },
         [](AppSettings& s, const Json* value, const ReadContext& context) {
             if (value && !value->is_string()) {
                 wrongType("ollamaModel", "a text", *value);
             }
             if (value) {
                 s.ollamaModel = value->get<std::string>();
                 return;
             }
             // Older files kept the Ollama model in aiModel.
             s.ollamaModel = "llama3.2";
             // Both keys are taken from the document and not from the settings object, so the
             // result does not depend on which entries have run. With "aiProvider": "ollama" and
             // "aiModel": "mistral" and no ollamaModel, the Ollama model becomes "mistral"; with
             // another provider aiModel belongs to that provider and "llama3.2" stays.
             const Json* provider = valueOf(context.document, "aiProvider");
             const Json* model = valueOf(context.document, "aiModel");
             if (provider && provider->is_string() && provider->get<std::string>() == "ollama" && model &&
                 model->is_string()) {
                 s.ollamaModel = model->get<std::string>();
             }
         }},
        integerSetting("aiMaxResponseTokens", &AppSettings::aiMaxResponseTokens, 1000),
        integerSetting("aiMaxContextTokens", &AppSettings::aiMaxContextTokens, 4000),
        optionalTextSetting("qxjRules", &AppSettings::qxjRules),
        boolSetting("startupSetupGuideDismissed", &AppSettings::startupSetupGuideDismissed, true),
        boolSetting("ftxCompleted", &AppSettings::ftxCompleted, false),
        boolSetting("ftxSkippedPermanently", &AppSettings::ftxSkippedPermanently, false),
        boolSetting("ftxInProgress", &AppSettings::ftxInProgress, false),
        textSetting("ftxCurrentStep", &AppSettings::ftxCurrentStep, ""),
        realSetting("aiExplorerDataPaneFraction", &AppSettings::aiExplorerDataPaneFraction, 0.6),
        realSetting("aiExplorerQueryPaneFraction", &AppSettings::aiExplorerQueryPaneFraction, 0.5),
        realSetting("sidebarWidth", &AppSettings::sidebarWidth, 180.0),
        realSetting("visualizationEditorSettingsFraction", &AppSettings::visualizationEditorSettingsFraction,
                    0.45, &AppSettings::clampVisualizationEditorSettingsFraction),
        textSetting("updateCheckUrl", &AppSettings::updateCheckUrl, AppSettings::kDefaultUpdateCheckUrl),
    };
    return descriptors;
}

std::filesystem::path currentSettingsPath(const std::filesystem::path& folder) {
    const auto path = folder / AppSettings::kFileName;
    logTrace(logText("Settings file location: ", path.string()));
    return path;
}

std::string readWholeFile(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as they are, without line end conversion, so a migrated file is
    // an exact copy.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path.string() + " for reading");
    }
    std::ostringstream text;
    // An empty file sets the fail bit of `text`, not the bad bit of `in`, so it returns an empty
    // string here and is refused later by the JSON parser.
    text << in.rdbuf();
    if (in.bad()) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return text.str();
}

// Writes next to the target and renames over it, so a crash or a full disk mid-write never
// leaves a truncated file in place of the old one.
void writeWholeFile(const std::filesystem::path& path, const std::string& text) {
    // The temporary file lies in the target's own folder, so the rename normally stays on one
    // volume and does not have to copy data.
    const auto temporary = path.parent_path() / (path.filename().string() + ".tmp");
    {
        // The inner block closes the stream before the rename; Windows normally refuses to rename
        // a file that is still open for writing.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            throw std::runtime_error("cannot open " + temporary.string() + " for writing");
        }
        out << text;
        // Pushes the buffered text out now, so that a write error such as a full disk shows in the
        // test below, before the old file is replaced.
        out.flush();
        if (!out) {
            throw std::runtime_error("cannot write " + temporary.string());
        }
    }
    std::error_code error;
    // The error_code form lets the temporary file be removed before the failure is reported; the
    // target is then still the old file.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary);
        throw std::runtime_error("cannot replace " + path.string() + ": " + error.message());
    }
}

}  // namespace

double AppSettings::clampVisualizationEditorSettingsFraction(double x) {
    // std::clamp would hand a NaN straight back, since every comparison with it is false. Other
    // values are limited: 0.9 gives 0.75 and 0.1 gives 0.25.
    if (std::isnan(x)) {
        return 0.45;
    }
    return std::clamp(x, 0.25, 0.75);
}

std::string AppSettings::_normalizeGeminiModel(const std::optional<std::string>& model) {
    static constexpr std::array<const char*, 9> kRetired{
        "gemini-2.0-flash", "gemini-2.0-flash-001", "gemini-2.0-flash-lite", "gemini-2.0-flash-lite-001",
        "gemini-2.5-flash", "gemini-2.5-pro",       "gemini-2.5-flash-lite", "gemini-1.5-flash",
        "gemini-1.5-pro"};
    const std::string trimmed = trim(model.value_or(""));
    if (trimmed.empty()) {
        return kDefaultGeminiModel;
    }
    // Only a whole, case-sensitive match after trimming is replaced: " gemini-1.5-pro " becomes
    // the default, while a name not in the list is kept, so a model unknown to this code can still
    // be chosen.
    for (const char* retired : kRetired) {
        if (trimmed == retired) {
            return kDefaultGeminiModel;
        }
    }
    return trimmed;
}

Json AppSettings::toJson() const {
    return toJson(DpapiSecretEncryption::instance());
}

Json AppSettings::toJson(const SecretEncryption& encryption) const {
    Json json = Json::object();
    for (const auto& descriptor : settingDescriptors()) {
        json[descriptor.key] = descriptor.write(*this, encryption);
    }
    return json;
}

AppSettings AppSettings::fromJson(const Json& object) {
    return fromJson(object, DpapiSecretEncryption::instance());
}

AppSettings AppSettings::fromJson(const Json& object, const SecretEncryption& encryption) {
    if (!object.is_object()) {
        throw JsonTypeError("The settings document must be a JSON object, found " +
                            std::string(object.type_name()));
    }
    AppSettings settings;
    const ReadContext context{object, encryption};
    for (const auto& descriptor : settingDescriptors()) {
        if (!descriptor.read) {
            continue;
        }
        try {
            // The type error is caught per key, so one bad value does not discard the others. The
            // second call lies outside the try, so a read function must accept nullptr without
            // throwing; an exception there would end the whole read, and load would fall back to
            // defaults for everything.
            descriptor.read(settings, valueOf(object, descriptor.key), context);
        } catch (const JsonTypeError& error) {
            logTrace(logText("Warning: settings value ", descriptor.key, " ignored, using its default: ", error.what()));
            descriptor.read(settings, nullptr, context);
        }
    }
    return settings;
}

// Returns the file to read, or nothing when neither exists. The current file wins as soon as it
// exists, and a legacy file beside it is then not looked at.
std::optional<std::filesystem::path> AppSettings::_resolveSettingsFileForLoad(const std::filesystem::path& folder) {
    const auto current = currentSettingsPath(folder);
    std::error_code error;
    if (std::filesystem::exists(current, error)) {
        return current;
    }
    const auto legacy = folder / kLegacyFileName;
    if (!std::filesystem::exists(legacy, error)) {
        return std::nullopt;
    }
    try {
        const std::string text = readWholeFile(legacy);
        std::filesystem::create_directories(current.parent_path());
        // The new file is complete before the legacy one is removed. If copying fails, the legacy
        // file is still there and its path is returned, so the settings load from it and the next
        // load tries the move again.
        writeWholeFile(current, text);
    } catch (const std::exception& failure) {
        logTrace(logText("Error migrating legacy settings file: ", failure.what()));
        return legacy;
    }
    std::error_code removeError;
    // A legacy file that cannot be removed does no harm: the next load finds the current file
    // first.
    if (!std::filesystem::remove(legacy, removeError) || removeError) {
        logTrace(logText("Settings migrated to fernhollow_settings.json; legacy file left in place: ", (removeError ? removeError.message() : std::string("not removed"))));
    }
    logTrace("Migrated settings from quillmere_settings.json to fernhollow_settings.json");
    return current;
}

AppSettings AppSettings::load() {
    return load(appSupportFolder(), DpapiSecretEncryption::instance());
}

AppSettings AppSettings::load(const std::filesystem::path& folder, const SecretEncryption& encryption) {
    try {
        const auto file = _resolveSettingsFileForLoad(folder);
        if (!file) {
            // A missing file is the normal first start, so it gives defaults without an error
            // line.
            return AppSettings();
        }
        const Json document = Json::parse(readWholeFile(*file));
        if (!document.is_object()) {
            throw JsonTypeError("the settings file does not hold a JSON object");
        }
        return fromJson(document, encryption);
    } catch (const std::exception& error) {
        // An unreadable file, malformed JSON or a document that is not an object ends here. The
        // caller gets a full set of defaults and can learn of the failure only from the log.
        logTrace(logText("Error loading settings: ", error.what()));
        return AppSettings();
    }
}

bool AppSettings::save() const {
    return save(appSupportFolder(), DpapiSecretEncryption::instance());
}

bool AppSettings::save(const std::filesystem::path& folder, const SecretEncryption& encryption) const {
    try {
        const auto path = currentSettingsPath(folder);
        std::filesystem::create_directories(path.parent_path());
        // The text is built before writeWholeFile starts, so a failed encryption leaves the old
        // file untouched. The replace handler writes U+FFFD for bytes that are not valid UTF-8; by
        // default dump would throw and one bad path would block the whole save.
        writeWholeFile(path, toJson(encryption).dump(-1, ' ', false, Json::error_handler_t::replace));
        return true;
    } catch (const std::exception& error) {
        logTrace(logText("Error saving settings: ", error.what()));
        return false;
    }
}

// Looks only at whether the needed fields are filled in; it does not contact the provider. Ollama
// has no key here, so it needs an address and a model instead.
bool AppSettings::isActiveAiProviderConfigured() const {
    if (!aiEnabled) {
        return false;
    }
    switch (aiProvider) {
        case AIProvider::openai:
            return !isBlank(aiApiKey);
        case AIProvider::gemini:
            return !isBlank(geminiApiKey);
        case AIProvider::ollama:
            return !trim(ollamaBaseUrl).empty() && !trim(ollamaModel).empty();
    }
    return false;
}

ChatSettings AppSettings::toChatSettings() const {
    // Fields the active provider does not use stay unset, so a stored key of another provider is
    // not carried into the conversation: with Ollama active, apiKey is empty even when an OpenAI
    // key is saved.
    ChatSettings chat;
    chat.provider = aiProvider;
    chat.maxResponseTokens = aiMaxResponseTokens;
    chat.maxContextTokens = aiMaxContextTokens;
    switch (aiProvider) {
        case AIProvider::openai:
            chat.apiKey = aiApiKey;
            chat.customGptId = aiCustomGptId;
            chat.model = aiModel;
            break;
        case AIProvider::gemini:
            chat.apiKey = geminiApiKey;
            chat.model = geminiModel;
            break;
        case AIProvider::ollama:
            chat.model = ollamaModel;
            chat.ollamaBaseUrl = ollamaBaseUrl;
            break;
    }
    return chat;
}

}  // namespace fernhollow
