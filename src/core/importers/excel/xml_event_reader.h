#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fernhollow {

// Incremental XML events over expat, names by local name (the part after the first ":" when the
// ":" is not the first character). Fed chunk by chunk; a handler may stop the reading.
class XmlEventReader {
public:
    struct Attribute {
        std::string_view name;  // local name
        std::string_view value;
    };
    struct Handlers {
        std::function<void(std::string_view name, const Attribute* attributes, std::size_t count)> start;
        std::function<void(std::string_view name)> end;
        std::function<void(std::string_view text)> text;
    };

    explicit XmlEventReader(Handlers handlers);
    ~XmlEventReader();
    XmlEventReader(const XmlEventReader&) = delete;
    XmlEventReader& operator=(const XmlEventReader&) = delete;

    // Throws std::runtime_error "<part>: <expat's message> at line <n>" for malformed markup.
    void feed(std::string_view chunk, bool last = false);
    // Called from a handler: no further event is delivered and feed returns.
    void stop();
    bool stopped() const { return stopped_; }
    // From a start handler: the offset in the whole input just past the tag being handled.
    long long offsetAfterEvent() const;
    // Whether the document had a DOCTYPE (its declarations can add attributes and entities).
    bool sawDoctype() const { return sawDoctype_; }

    static std::string_view localName(std::string_view qualified);
    // The value of the first attribute with this local name.
    static std::optional<std::string_view> attribute(const Attribute* attributes, std::size_t count,
                                                     std::string_view name);

    std::string partName;  // for messages

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Handlers handlers_;
    bool stopped_ = false;
    bool sawDoctype_ = false;
};

}  // namespace fernhollow
