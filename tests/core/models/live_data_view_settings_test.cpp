/*
 * Checks how saved live-view settings are read, defaulted and written back. One table drives
 * fromJson through absent, partial and older documents, a second test confirms that badly typed
 * core values throw, and a third pins the exact text of toJson and feeds it back through fromJson.
 * The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "core/models/live_data_view_settings.h"
#include "core/utils/json_reading.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

struct ReadCase {
    const char* json;  // nullptr: no object
    bool enabled;
    double ratio;
    const char* task;  // nullptr: none
    bool liveUpdate;
};

TEST(LiveDataViewSettings, ReadsCurrentAndEarlierDocuments) {
    // A present liveUpdate key settles the matter even when it is null, so followLastAdded beside
    // it is ignored; the older keys count when it is absent. Ratios are held between 0.2 and 0.8,
    // so 0.95 reads as 0.8 and 0 as 0.2.
    const ReadCase cases[] = {
        {nullptr, false, 0.5, nullptr, false},
        {R"({"splitRatio":0.95})", false, 0.8, nullptr, false},
        {R"({"splitRatio":0})", false, 0.2, nullptr, false},
        {R"({"enabled":true,"splitRatio":0.3,"selectedTaskId":"17","liveUpdate":true})", true, 0.3, "17", true},
        {R"({"enabled":null,"splitRatio":null,"selectedTaskId":null})", false, 0.5, nullptr, false},
        {R"({"liveUpdate":"true"})", false, 0.5, nullptr, false},
        {R"({"liveUpdate":null,"followLastAdded":true})", false, 0.5, nullptr, false},
        {R"({"followMode":" LastAdded "})", false, 0.5, nullptr, true},
        {R"({"followMode":"last_added"})", false, 0.5, nullptr, true},
        {R"({"followMode":"FOLLOW"})", false, 0.5, nullptr, true},
        {R"({"followMode":"none"})", false, 0.5, nullptr, false},
        {R"({"followMode":7})", false, 0.5, nullptr, false},
        {R"({"followLastAdded":true})", false, 0.5, nullptr, true},
        {R"({"autoContinueOnSave":true})", false, 0.5, nullptr, true},
        {R"({"autoContinueOnSave":"true"})", false, 0.5, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json ? c.json : "<none>");
        const auto settings =
            LiveDataViewSettings::fromJson(c.json ? std::optional<Json>(Json::parse(c.json)) : std::nullopt);
        EXPECT_EQ(settings.enabled, c.enabled);
        EXPECT_DOUBLE_EQ(settings.splitRatio, c.ratio);
        EXPECT_EQ(settings.selectedTaskId, c.task ? std::optional<std::string>(c.task) : std::nullopt);
        EXPECT_EQ(settings.liveUpdate, c.liveUpdate);
    }
}

// A wrong type in enabled, splitRatio or selectedTaskId throws, whereas a mistyped liveUpdate or
// followMode in the table above simply reads as false.
TEST(LiveDataViewSettings, WronglyTypedCoreValuesReachTheCaller) {
    for (const char* text : {R"({"enabled":"true"})", R"({"splitRatio":"0.5"})", R"({"selectedTaskId":12})"}) {
        EXPECT_THROW(LiveDataViewSettings::fromJson(Json::parse(text)), JsonTypeError) << text;
    }
}

TEST(LiveDataViewSettings, ToJsonLeavesOutAMissingTaskAndRoundTrips) {
    EXPECT_EQ(LiveDataViewSettings(true, 0.5, std::nullopt, false).toJson().dump(),
              R"({"enabled":true,"splitRatio":0.5,"liveUpdate":false})");
    const LiveDataViewSettings full(false, 0.25, "42", true);
    const std::string text = full.toJson().dump();
    EXPECT_EQ(text, R"({"enabled":false,"splitRatio":0.25,"selectedTaskId":"42","liveUpdate":true})");
    EXPECT_EQ(LiveDataViewSettings::fromJson(Json::parse(text)).toJson().dump(), text);
    // A ratio passed as 1.0 comes out as 0.8, so the upper limit also holds for settings that
    // never went through fromJson.
    EXPECT_EQ(LiveDataViewSettings(false, 1.0, std::nullopt, false).toJson()["splitRatio"].dump(), "0.8");
}

}  // namespace
}  // namespace fernhollow
