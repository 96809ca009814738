/*
 * Builds and serializes chat conversations, and turns an editor selection into text for a prompt.
 * Adding or clearing messages leaves the conversation as it is and returns a new one made by
 * copyWith. Its toJson gathers the JSON of the messages and settings and formats times with
 * toIso8601. On the selection side, fromController checks the offsets and works out line numbers,
 * which displayLabel and toBaggage then put into words.
 */
#include "core/models/ai_chat_records.h"

#include <cctype>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "core/utils/config_text.h"
#include "core/utils/json_reading.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

}  // namespace

// The result is wall-clock time with no zone attached: at an offset of 7200 seconds, 12:00 UTC
// becomes 14:00. It must not be compared with UTC values.
ChatLocalDateTime localNow() {
    using namespace std::chrono;
    const auto now = time_point_cast<microseconds>(system_clock::now());
    const std::time_t seconds = system_clock::to_time_t(time_point_cast<system_clock::duration>(now));
    std::tm local{};
    // Fills the caller's own struct rather than a shared static buffer, and sets tm_gmtoff with
    // daylight saving included.
    localtime_r(&seconds, &local);
    // Offset of the local zone at this instant, applied to the UTC clock value.
    const auto offset = std::chrono::seconds(local.tm_gmtoff);
    return ChatLocalDateTime(now.time_since_epoch() + duration_cast<microseconds>(offset));
}

// Writes no zone suffix, since the value does not carry its offset.
std::string toIso8601(const ChatLocalDateTime& time) {
    using namespace std::chrono;
    // floor rounds towards the past, so the time of day stays non-negative before 1970 too: one
    // second before the epoch gives the previous day at 23:59:59.
    const auto days = floor<std::chrono::days>(time);
    const year_month_day date{days};
    const auto sinceMidnight = time - days;
    const hh_mm_ss<microseconds> clock{duration_cast<microseconds>(sinceMidnight)};
    const long long micros = clock.subseconds().count();

    std::ostringstream out;
    // setfill stays in force, but setw holds for one output only and so is repeated before each
    // number.
    out << std::setfill('0') << std::setw(4) << static_cast<int>(date.year()) << '-' << std::setw(2)
        << static_cast<unsigned>(date.month()) << '-' << std::setw(2) << static_cast<unsigned>(date.day())
        << 'T' << std::setw(2) << clock.hours().count() << ':' << std::setw(2) << clock.minutes().count()
        << ':' << std::setw(2) << clock.seconds().count() << '.';
    // Whole milliseconds get three digits, anything finer six: 250000 prints as .250, 250001 as
    // .250001 and 0 as .000.
    if (micros % 1000 == 0) {
        out << std::setw(3) << micros / 1000;
    } else {
        out << std::setw(6) << micros;
    }
    return out.str();
}

// Counts UTF-16 code units straight from UTF-8 bytes. A one-byte letter, a two-byte letter and a
// four-byte emoji take 7 bytes and count 1 + 1 + 2 = 4.
long long utf16Length(const std::string& text) {
    long long units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t width = 1;
        if ((lead & 0xE0) == 0xC0) {
            width = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            width = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            width = 4;
        }
        // The length test comes first, so the loop cannot read past the end when a sequence is cut
        // off.
        bool wellFormed = i + width <= text.size();
        for (std::size_t k = 1; wellFormed && k < width; ++k) {
            wellFormed = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        }
        // A malformed sequence advances by a single byte and counts one unit, so the scan always
        // moves on and picks up again at the next byte.
        if (!wellFormed) {
            width = 1;
        }
        // Only four-byte sequences lie beyond U+FFFF and need a surrogate pair.
        units += (wellFormed && width == 4) ? 2 : 1;
        i += width;
    }
    return units;
}

// ordered_json keeps insertion order, so the order of these assignments is the order of keys in
// the output. An absent qxjFlow is still written, as null.
Json ChatMessage::toJson() const {
    using json_reading::stringOrNull;
    Json json = Json::object();
    json["id"] = id;
    json["content"] = content;
    json["role"] = role == ChatMessageRole::user ? "user" : "assistant";
    json["timestamp"] = toIso8601(timestamp);
    json["isCodeBlock"] = isCodeBlock;
    json["codeLanguage"] = stringOrNull(codeLanguage);
    json["isError"] = isError;
    json["qxjFlow"] = qxjFlow ? *qxjFlow : Json(nullptr);
    json["sqlCode"] = stringOrNull(sqlCode);
    return json;
}

Json ChatSettings::toJson() const {
    using json_reading::stringOrNull;
    Json json = Json::object();
    json["provider"] = aiProviderName(provider);
    json["customGptId"] = stringOrNull(customGptId);
    json["model"] = stringOrNull(model);
    json["ollamaBaseUrl"] = stringOrNull(ollamaBaseUrl);
    json["maxResponseTokens"] = maxResponseTokens;
    json["maxContextTokens"] = maxContextTokens;
    return json;
}

ChatConversation::ChatConversation(std::string id, std::string title, std::vector<ChatMessage> messages,
                                   ChatSettings settings, ChatLocalDateTime createdAt, ChatLocalDateTime lastUpdated,
                                   bool isPinned)
    : id_(std::move(id)),
      title_(std::move(title)),
      messages_(std::move(messages)),
      settings_(std::move(settings)),
      createdAt_(createdAt),
      lastUpdated_(lastUpdated),
      isPinned_(isPinned) {}

ChatConversation ChatConversation::startNew(std::string id, ChatSettings settings, ChatLocalDateTime now) {
    return ChatConversation(std::move(id), "New Conversation", {}, std::move(settings), now, now, false);
}

// An absent argument keeps the current value. The id, title, creation time and pinned flag cannot
// be changed here and are carried over.
ChatConversation ChatConversation::copyWith(std::optional<std::vector<ChatMessage>> messages,
                                            std::optional<ChatSettings> settings,
                                            std::optional<ChatLocalDateTime> lastUpdated) const {
    return ChatConversation(id_, title_, messages ? std::move(*messages) : messages_,
                            settings ? std::move(*settings) : settings_, createdAt_,
                            lastUpdated.value_or(lastUpdated_), isPinned_);
}

ChatConversation ChatConversation::addMessage(ChatMessage message, ChatLocalDateTime now) const {
    std::vector<ChatMessage> longer = messages_;
    longer.push_back(std::move(message));
    return copyWith(std::move(longer), std::nullopt, now);
}

ChatConversation ChatConversation::clearMessages(ChatLocalDateTime now) const {
    // The empty vector has to be passed explicitly, because nullopt would keep the old messages.
    return copyWith(std::vector<ChatMessage>{}, std::nullopt, now);
}

// Estimates four UTF-16 units per token, rounded up for each message: 4 units give 1, 5 give 2, an
// empty message 0. Rounding per message means ten one-letter messages count 10, not 3. Only
// content is counted, not sqlCode or qxjFlow.
long long ChatConversation::estimatedTokenCount() const {
    long long total = 0;
    for (const auto& message : messages_) {
        total += (utf16Length(message.content) + 3) / 4;
    }
    return total;
}

Json ChatConversation::toJson() const {
    Json json = Json::object();
    json["id"] = id_;
    json["title"] = title_;
    Json list = Json::array();
    for (const auto& message : messages_) {
        list.push_back(message.toJson());
    }
    json["messages"] = std::move(list);
    json["settings"] = settings_.toJson();
    json["createdAt"] = toIso8601(createdAt_);
    json["lastUpdated"] = toIso8601(lastUpdated_);
    json["isPinned"] = isPinned_;
    return json;
}

// Offsets are used as byte indexes into editor.text. A collapsed, negative, out-of-range or blank
// selection gives nullopt.
std::optional<SqlAiSelectionContext> SqlAiSelectionContext::fromController(const TextSelection& editor,
                                                                           std::optional<std::string> scriptId,
                                                                           std::string scriptName) {
    if (editor.start < 0 || editor.end < 0 || editor.start == editor.end || editor.text.empty()) {
        return std::nullopt;
    }
    // A selection dragged backwards has start after end, so the two are put in order. Negative
    // values were refused above, so the casts cannot wrap.
    const auto low = static_cast<std::size_t>(std::min(editor.start, editor.end));
    const auto high = static_cast<std::size_t>(std::max(editor.start, editor.end));
    // Needed because substr would silently shorten a range that runs past the end.
    if (high > editor.text.size()) {
        return std::nullopt;
    }
    std::string selected = editor.text.substr(low, high - low);
    if (config_text::isBlank(selected)) {
        return std::nullopt;
    }
    auto lineOf = [&](std::size_t offset) {
        int line = 1;
        for (std::size_t i = 0; i < offset; ++i) {
            if (editor.text[i] == '\n') {
                ++line;
            }
        }
        return line;
    };
    SqlAiSelectionContext context;
    context.scriptName = std::move(scriptName);
    context.scriptId = std::move(scriptId);
    context.firstLine = lineOf(low);
    context.lastLine = lineOf(high);
    context.selectedSql = std::move(selected);
    return context;
}

// A selection within one line shows a single number, as in "report (3)", a longer one a range, as
// in "report (3-7)".
std::string SqlAiSelectionContext::displayLabel() const {
    const std::string range = firstLine == lastLine
                                  ? std::to_string(firstLine)
                                  : std::to_string(firstLine) + "-" + std::to_string(lastLine);
    return scriptName + " (" + range + ")";
}

// The selected SQL goes in unchanged between the code fences, and the script id line is left out
// when the id is absent or empty.
std::string SqlAiSelectionContext::toBaggage() const {
    std::string block;
    auto line = [&block](const std::string& text) {
        block += text;
        block += '\n';
    };
    line("<sql_selection_context>");
    line("The user highlighted specific lines in SQL script \"" + scriptName + "\" (lines " +
         std::to_string(firstLine) + "-" + std::to_string(lastLine) +
         ") and is asking specifically about that code.");
    if (scriptId && !scriptId->empty()) {
        line("Script id: " + *scriptId);
    }
    line("");
    line("Highlighted SQL:");
    line("```sql");
    line(selectedSql);
    line("```");
    line("");
    line("Focus your answer on this highlighted section. Use the project metadata below for broader "
         "context (tables, scripts, flows).");
    line("");
    line("Keep your answer SHORT and SUCCINCT. Lead with the direct answer or fix. Avoid long introductions "
         "and repetition. Use a few sentences or brief bullets unless the user explicitly asks for more "
         "detail.");
    line("</sql_selection_context>");
    return block;
}

}  // namespace fernhollow
