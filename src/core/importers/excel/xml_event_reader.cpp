/*
 * Turns expat's C callbacks into calls of the std::function handlers, with namespace prefixes
 * stripped from names. The callbacks run inside feed, on the caller's stack, and find their reader
 * through expat's user data. Stopping sets a flag and aborts the parser; feed then returns
 * normally, whereas an error in the markup becomes an exception.
 */
#include "core/importers/excel/xml_event_reader.h"

#include <stdexcept>
#include <vector>

#include <expat.h>

namespace fernhollow {

struct XmlEventReader::Impl {
    XML_Parser parser = nullptr;
    // Refilled for each start tag, so the array a start handler receives is good only during that
    // call.
    std::vector<Attribute> attributes;
    ~Impl() {
        if (parser) XML_ParserFree(parser);
    }
};

std::string_view XmlEventReader::localName(std::string_view qualified) {
    const std::size_t colon = qualified.find(':');
    return colon != std::string_view::npos && colon > 0 ? qualified.substr(colon + 1) : qualified;
}

std::optional<std::string_view> XmlEventReader::attribute(const Attribute* attributes, std::size_t count,
                                                          std::string_view name) {
    for (std::size_t i = 0; i < count; ++i) {
        if (attributes[i].name == name) return attributes[i].value;
    }
    return std::nullopt;
}

XmlEventReader::XmlEventReader(Handlers handlers) : impl_(std::make_unique<Impl>()), handlers_(std::move(handlers)) {
    impl_->parser = XML_ParserCreate("UTF-8");
    if (!impl_->parser) throw std::runtime_error("Cannot create an XML parser");
    // Expat keeps this address, so the reader must stay where it was constructed; the deleted copy
    // operations ensure that.
    XML_SetUserData(impl_->parser, this);
    XML_SetElementHandler(
        impl_->parser,
        [](void* data, const XML_Char* name, const XML_Char** attrs) {
            auto* self = static_cast<XmlEventReader*>(data);
            // Expat may still call back after XML_StopParser, for example with the end of an empty
            // element, so the flag is tested before each handler call.
            if (self->stopped_ || !self->handlers_.start) return;
            auto& list = self->impl_->attributes;
            list.clear();
            // Expat passes names and values alternately, closed by a null pointer.
            for (std::size_t i = 0; attrs[i]; i += 2) list.push_back({localName(attrs[i]), attrs[i + 1]});
            self->handlers_.start(localName(name), list.data(), list.size());
        },
        [](void* data, const XML_Char* name) {
            auto* self = static_cast<XmlEventReader*>(data);
            if (!self->stopped_ && self->handlers_.end) self->handlers_.end(localName(name));
        });
    XML_SetStartDoctypeDeclHandler(impl_->parser, [](void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<XmlEventReader*>(data)->sawDoctype_ = true;
    });
    XML_SetCharacterDataHandler(impl_->parser, [](void* data, const XML_Char* text, int length) {
        auto* self = static_cast<XmlEventReader*>(data);
        if (!self->stopped_ && self->handlers_.text) self->handlers_.text(std::string_view(text, static_cast<std::size_t>(length)));
    });
}

// Defined here because unique_ptr needs the complete Impl to delete it.
XmlEventReader::~XmlEventReader() = default;

long long XmlEventReader::offsetAfterEvent() const {
    // Start of the current event plus its length: a 20-byte tag at offset 100 gives 120.
    return static_cast<long long>(XML_GetCurrentByteIndex(impl_->parser)) + XML_GetCurrentByteCount(impl_->parser);
}

void XmlEventReader::stop() {
    if (stopped_) return;
    stopped_ = true;
    // XML_FALSE makes the stop final: XML_Parse fails with XML_ERROR_ABORTED, which feed does not
    // treat as an error.
    XML_StopParser(impl_->parser, XML_FALSE);
}

void XmlEventReader::feed(std::string_view chunk, bool last) {
    if (stopped_) return;
    if (XML_Parse(impl_->parser, chunk.data(), static_cast<int>(chunk.size()), last ? 1 : 0) == XML_STATUS_OK) return;
    const XML_Error code = XML_GetErrorCode(impl_->parser);
    if (stopped_ || code == XML_ERROR_ABORTED) return;
    throw std::runtime_error((partName.empty() ? std::string("XML") : partName) + ": " + XML_ErrorString(code) +
                             " at line " + std::to_string(XML_GetCurrentLineNumber(impl_->parser)));
}

}  // namespace fernhollow
