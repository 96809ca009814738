// Settings documents: any JSON read as the application settings and the live data view
// settings, then written and read again, gives the same document.
#include <nlohmann/json.hpp>

#include "core/models/app_settings.h"
#include "core/models/live_data_view_settings.h"
#include "core/utils/data_protection.h"
#include "core/utils/json_reading.h"
#include "fuzz_support.h"

using namespace fernhollow;
using fernhollow::fuzz::expectSame;

namespace {

// Keys stored as they are: the round trip, not the protection, is under test here.
class PlainSecrets final : public SecretEncryption {
public:
    std::string encryptSecret(const std::string& plainText) const override { return plainText; }
    std::string decryptSecret(const std::string& storedForm) const override { return storedForm; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto document = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (document.is_discarded()) return 0;
    const PlainSecrets secrets;
    if (document.is_object()) {
        const std::string first = AppSettings::fromJson(document, secrets).toJson(secrets).dump();
        const std::string second =
            AppSettings::fromJson(nlohmann::ordered_json::parse(first), secrets).toJson(secrets).dump();
        expectSame("settings: write(read(write(read(d)))) differs from write(read(d))", first, second);
    }
    // A key of the wrong type is refused with its name, as a flow load reports it.
    std::string view;
    try {
        view = LiveDataViewSettings::fromJson(document).toJson().dump();
    } catch (const JsonTypeError&) {
        return 0;
    }
    const std::string viewAgain = LiveDataViewSettings::fromJson(nlohmann::ordered_json::parse(view)).toJson().dump();
    expectSame("live data view settings: round trip", view, viewAgain);
    return 0;
}
