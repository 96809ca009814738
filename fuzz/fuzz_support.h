#pragma once

// Shared by the harnesses: a failed property prints what broke, then aborts so libFuzzer keeps
// the input as a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fernhollow::fuzz {

[[noreturn]] inline void fail(std::string_view what, std::string_view first, std::string_view second) {
    std::fprintf(stderr, "property broken: %.*s\n  first:  [%.*s]\n  second: [%.*s]\n", int(what.size()), what.data(),
                 int(first.size()), first.data(), int(second.size()), second.data());
    std::abort();
}

inline void expectSame(std::string_view what, const std::string& first, const std::string& second) {
    if (first != second) fail(what, first, second);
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
