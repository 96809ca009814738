/*
 * Gives the text form of the application's enumerations by using each value as an index into a
 * table of names. The tables must list the names in the same order as the enumerators in the
 * header; a value past the end gives "unknown".
 */
#include "core/models/app_mode.h"

#include <array>

namespace fernhollow {
namespace {

template <std::size_t N, typename Enum>
std::string memberName(const std::array<const char*, N>& names, Enum value) {
    const auto index = static_cast<std::size_t>(value);
    return index < N ? names[index] : "unknown";
}

constexpr std::array<const char*, 3> kAppModes{"NotSelected", "ACL_Analytics", "Fernhollow"};
constexpr std::array<const char*, 7> kViewModes{"Blank",   "ViewData", "ViewFlow",         "ViewCode",
                                                "ViewLog", "ViewVisualization", "AI_Explorer"};
constexpr std::array<const char*, 3> kProviders{"openai", "gemini", "ollama"};
constexpr std::array<const char*, 3> kResponseTypes{"discussion", "sql", "flow"};

}  // namespace

std::string toString(AppMode mode) {
    return "AppMode." + memberName(kAppModes, mode);
}

std::string toString(UiViewMode mode) {
    return "UiViewMode." + memberName(kViewModes, mode);
}

std::string toString(AIProvider provider) {
    return "AIProvider." + memberName(kProviders, provider);
}

std::string toString(AIResponseType type) {
    return "AIResponseType." + memberName(kResponseTypes, type);
}

std::string aiProviderName(AIProvider provider) {
    return memberName(kProviders, provider);
}

}  // namespace fernhollow
