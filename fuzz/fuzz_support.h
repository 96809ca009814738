#pragma once

// Shared by the harnesses: a failed property prints what broke, then aborts so libFuzzer keeps
// the input as a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace fernhollow::fuzz {

// A private folder for a harness's files; its name has one length on every run (a process id's
// length varies, and libFuzzer's features follow the bytes the harness handles).
inline std::filesystem::path makeScratchFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
}

[[noreturn]] inline void fail(std::string_view what, std::string_view first, std::string_view second) {
    std::fprintf(stderr, "property broken: %.*s\n  first:  [%.*s]\n  second: [%.*s]\n", int(what.size()), what.data(),
                 int(first.size()), first.data(), int(second.size()), second.data());
    std::abort();
}

inline void expectSame(std::string_view what, const std::string& first, const std::string& second) {
    if (first != second) fail(what, first, second);
}

// Well-formed UTF-8 (no overlong forms, surrogates or code points above U+10FFFF), as the
// configuration readers' URI decoding demands.
inline bool isUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        const std::size_t extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
        if (extra == 0 || i + extra >= bytes.size()) return false;
        unsigned int code = c & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr unsigned int smallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// The first byte picks a family member; the rest is the text.
struct Input {
    std::uint8_t selector = 0;
    std::string text;

    static Input split(const std::uint8_t* data, std::size_t size) {
        Input in;
        if (size == 0) return in;
        in.selector = data[0];
        in.text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
        return in;
    }
};

}  // namespace fernhollow::fuzz
