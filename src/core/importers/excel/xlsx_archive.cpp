#include "core/importers/excel/xlsx_archive.h"

#include <stdexcept>
#include <vector>

#include <zip.h>

#include "core/sql_utils/generator_text.h"

namespace fernhollow {

namespace {

std::string zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

XlsxArchive::XlsxArchive(zip* archive, std::shared_ptr<std::string> memory) : archive_(archive), memory_(std::move(memory)) {}

XlsxArchive::XlsxArchive(XlsxArchive&& other) noexcept : archive_(other.archive_), memory_(std::move(other.memory_)) {
    other.archive_ = nullptr;
}

XlsxArchive& XlsxArchive::operator=(XlsxArchive&& other) noexcept {
    if (this != &other) {
        if (archive_) zip_discard(archive_);
        archive_ = other.archive_;
        memory_ = std::move(other.memory_);
        other.archive_ = nullptr;
    }
    return *this;
}

XlsxArchive::~XlsxArchive() {
    if (archive_) zip_discard(archive_);
}

XlsxArchive XlsxArchive::openFile(const std::string& path) {
    int code = 0;
    zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) throw std::runtime_error("Cannot open " + path + " as a workbook package: " + zipErrorText(code));
    return XlsxArchive(archive, nullptr);
}

XlsxArchive XlsxArchive::openMemory(std::string bytes) {
    auto memory = std::make_shared<std::string>(std::move(bytes));
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(memory->data(), memory->size(), 0, &error);
    if (!source) {
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw std::runtime_error("Cannot read the workbook package: " + text);
    }
    zip* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        zip_source_free(source);
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw std::runtime_error("Cannot read the workbook package: " + text);
    }
    zip_error_fini(&error);
    return XlsxArchive(archive, std::move(memory));
}

std::optional<std::string> XlsxArchive::findEntry(const std::string& path) const {
    std::string wanted = path;
    while (!wanted.empty() && wanted.front() == '/') wanted.erase(0, 1);
    if (zip_name_locate(archive_, wanted.c_str(), 0) >= 0) return wanted;
    const zip_int64_t index = zip_name_locate(archive_, wanted.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return std::nullopt;
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(index), 0);
    return name ? std::optional<std::string>(name) : std::nullopt;
}

void XlsxArchive::streamEntry(const std::string& path, const std::function<bool(std::string_view)>& sink) const {
    const auto name = findEntry(path);
    if (!name) throw std::runtime_error("Missing zip entry: " + path);
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen(archive_, name->c_str(), 0));
    if (!file) throw std::runtime_error("Cannot open zip entry " + *name + ": " + zip_strerror(archive_));
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const zip_int64_t read = zip_fread(file.get(), buffer.data(), buffer.size());
        if (read < 0) throw std::runtime_error("Cannot read zip entry " + *name + ": " + zip_file_strerror(file.get()));
        if (read == 0) return;
        if (!sink(std::string_view(buffer.data(), static_cast<std::size_t>(read)))) return;
    }
}

std::string XlsxArchive::readText(const std::string& path) const {
    std::string text;
    bool tooLong = false;
    streamEntry(path, [&](std::string_view chunk) {
        tooLong = text.size() + chunk.size() > kWholePartLimit;
        if (!tooLong) text.append(chunk);
        return !tooLong;
    });
    if (tooLong) {
        throw std::runtime_error("Cannot read zip entry " + path + ": it inflates to more than " +
                                 std::to_string(kWholePartLimit >> 20) + " MiB");
    }
    return text;
}

std::string resolveWorkbookTarget(const std::string& target) {
    std::string t = gentext::replaceAll(target, "\\", "/");
    std::vector<std::string> parts;
    if (t.empty() || t.front() != '/') parts = {"xl"};
    for (const std::string& part : gentext::split(t, '/')) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : "/") + part;
    return out;
}

}  // namespace fernhollow
