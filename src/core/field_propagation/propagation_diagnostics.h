#pragma once

#include <functional>
#include <string>
#include <utility>

namespace fernhollow {

// Where field propagation prints its diagnostic lines. Nothing is printed until a sink is set
// (the application sets one that writes its debug log; tests capture the lines). Lines are only
// built while a sink is set, so a silent walk costs nothing for them.
class PropagationDiagnostics {
public:
    using Sink = std::function<void(const std::string&)>;

    PropagationDiagnostics() = delete;

    static void setSink(Sink sink);
    static bool enabled();
    static void print(const std::string& line);

    template <typename MakeLine>
    static void printLazy(MakeLine&& makeLine) {
        if (enabled()) print(std::forward<MakeLine>(makeLine)());
    }
};

// Sets a sink for the lifetime of the object, then restores the previous one.
class ScopedPropagationSink {
public:
    explicit ScopedPropagationSink(PropagationDiagnostics::Sink sink);
    ~ScopedPropagationSink();
    ScopedPropagationSink(const ScopedPropagationSink&) = delete;
    ScopedPropagationSink& operator=(const ScopedPropagationSink&) = delete;

private:
    PropagationDiagnostics::Sink previous_;
};

}  // namespace fernhollow
