/*
 * Keeps one sink for the whole process in a function-local static, which the setters replace and
 * print calls when it is set.
 */
#include "core/field_propagation/propagation_diagnostics.h"

namespace fernhollow {

namespace {

PropagationDiagnostics::Sink& currentSink() {
    static PropagationDiagnostics::Sink sink;
    return sink;
}

}  // namespace

void PropagationDiagnostics::setSink(Sink sink) {
    currentSink() = std::move(sink);
}

bool PropagationDiagnostics::enabled() {
    return static_cast<bool>(currentSink());
}

void PropagationDiagnostics::print(const std::string& line) {
    if (auto& sink = currentSink()) sink(line);
}

// Nested scopes must end in reverse order, because each puts back the sink it found.
ScopedPropagationSink::ScopedPropagationSink(PropagationDiagnostics::Sink sink)
    : previous_(std::move(currentSink())) {
    currentSink() = std::move(sink);
}

ScopedPropagationSink::~ScopedPropagationSink() {
    currentSink() = std::move(previous_);
}

}  // namespace fernhollow
