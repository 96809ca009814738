// Configuration texts: for every reader and writer pair, a text t read and written again gives
// t1 = write(read(t)); read(t1) must equal read(t) and write(read(t1)) must equal t1.
// The first byte picks the configuration kind.
#include <functional>
#include <vector>

#include "core/utils/config_text.h"
#include "core/models/crosstab_config.h"
#include "core/models/define_field_config.h"
#include "core/models/duplicates_config.h"
#include "core/models/sort_order_config.h"
#include "core/models/text_to_columns_config.h"
#include "fuzz_support.h"

using namespace fernhollow;
using fernhollow::fuzz::expectSame;
using fernhollow::fuzz::fail;

namespace {

// read and write of one kind, and a text of everything read() keeps, for comparing two reads.
template <typename Config>
void roundTrip(const char* kind, const std::string& text, const std::function<Config(const std::string&)>& read,
               const std::function<std::string(const Config&)>& write,
               const std::function<bool(const Config&, const Config&)>& same) {
    const Config first = read(text);
    const std::string written = write(first);
    const Config second = read(written);
    if (!same(first, second)) fail(std::string(kind) + ": read(write(read(t))) differs from read(t)", text, written);
    expectSame(std::string(kind) + ": write(read(t1)) differs from t1", written, write(second));
}

template <typename T>
bool equal(const T& a, const T& b) {
    return a == b;
}

// The legacy form is written back as the rule form by design, so whether a rule section was
// read is not compared: only what the rules do.
std::string duplicatesState(const DuplicatesConfig& config) {
    std::string out;
    for (const auto& rule : config.effectiveRules()) out += rule.toJson().dump() + "\n";
    for (const auto& name : config.duplicateDetectionFields) out += "key:" + name + "\n";
    for (const auto& name : config.additionalFields) out += "add:" + name + "\n";
    out += config.includeFieldMatchScores ? "scores\n" : "";
    return out;
}

// The text form stores these parts trimmed, so two reads that differ only in their blanks agree.
TextToColumnsConfig asStored(TextToColumnsConfig config) {
    config.sourceField = config_text::trim(config.sourceField);
    config.outputNameRoot = config_text::trim(config.outputNameRoot);
    if (!config_text::isBlank(config.numColumnsRaw)) config.numColumnsRaw = config_text::trim(config.numColumnsRaw);
    else config.numColumnsRaw = " ";
    return config;
}

using OptionalDefinition = std::optional<FieldDefinition>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fernhollow::fuzz::Input::split(data, size);
    const std::string& text = input.text;
    // Separators and delimiters are stored URI-encoded and Duplicates rules as JSON, which only
    // UTF-8 survives (the texts live in UTF-8 flow files): other bytes there are checked for
    // crashes alone.
    const bool utf8 = fernhollow::fuzz::isUtf8(text);
    switch (input.selector % 5) {
        case 0:
            if (!utf8) {
                (void)CrosstabConfig::parse(text).encodeWithMethods();
                break;
            }
            roundTrip<CrosstabConfig>(
                "Crosstab", text, [](const std::string& t) { return CrosstabConfig::parse(t); },
                [](const CrosstabConfig& c) { return c.encodeWithMethods(); }, equal<CrosstabConfig>);
            break;
        case 1:
            roundTrip<OptionalDefinition>(
                "Define Field", text, [](const std::string& t) { return FieldDefinition::fromString(t); },
                [](const OptionalDefinition& d) { return d ? d->toString() : std::string(); },
                equal<OptionalDefinition>);
            break;
        case 2:
            if (!utf8) {  // the rules are JSON, which only UTF-8 is
                (void)DuplicatesConfig::parse(text).serialize();
                break;
            }
            roundTrip<DuplicatesConfig>(
                "Duplicates", text, [](const std::string& t) { return DuplicatesConfig::parse(t); },
                [](const DuplicatesConfig& c) { return c.serialize(); },
                [](const DuplicatesConfig& a, const DuplicatesConfig& b) { return duplicatesState(a) == duplicatesState(b); });
            break;
        case 3:
            roundTrip<std::vector<SortOrderEntry>>(
                "Sort order", text, [](const std::string& t) { return parseSortOrderConfig(t); },
                [](const std::vector<SortOrderEntry>& e) { return encodeSortOrderConfig(e); },
                equal<std::vector<SortOrderEntry>>);
            break;
        default:
            if (!utf8) {
                (void)TextToColumnsConfig::parse(text).encode();
                break;
            }
            roundTrip<TextToColumnsConfig>(
                "Text to Columns", text, [](const std::string& t) { return TextToColumnsConfig::parse(t); },
                [](const TextToColumnsConfig& c) { return c.encode(); },
                [](const TextToColumnsConfig& a, const TextToColumnsConfig& b) { return asStored(a) == asStored(b); });
            break;
    }
    return 0;
}
