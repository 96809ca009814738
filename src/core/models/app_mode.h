#pragma once

#include <string>

namespace fernhollow {

// The project mode chosen at start: none yet, ACL projects, the application's own projects.
enum class AppMode { NotSelected, ACL_Analytics, Fernhollow };

// The main page's workspace view.
enum class UiViewMode { Blank, ViewData, ViewFlow, ViewCode, ViewLog, ViewVisualization, AI_Explorer };

// The AI provider in use.
enum class AIProvider { openai, gemini, ollama };

// The kind of an AI reply: plain discussion, SQL, or a flow.
enum class AIResponseType { discussion, sql, flow };

// "<Enumeration>.<member>", for example "AppMode.ACL_Analytics".
std::string toString(AppMode mode);
std::string toString(UiViewMode mode);
std::string toString(AIProvider provider);
std::string toString(AIResponseType type);

// The member name alone ("openai", "gemini", "ollama"), as stored in the settings file.
std::string aiProviderName(AIProvider provider);

}  // namespace fernhollow
