#pragma once

#include <string>

#include <QString>

namespace fernhollow::ui {

// The core's UTF-8 texts as the toolkit's strings.
inline QString q(const std::string& text) { return QString::fromStdString(text); }
inline QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace fernhollow::ui
