/*
 * Turns std::string text into QString and puts messages of three kinds on the message bar, for the
 * ACL project code. The functions are inline so that several sources can include them.
 */
#pragma once

#include <optional>
#include <string>

#include <QString>

#include "ui/shell/message_bar.h"

namespace fernhollow::ui::acl_messages {

inline QString q(const std::string& text) { return QString::fromStdString(text); }
// For display: Sales becomes "Sales", and quotes already in the name are left as they are.
inline QString quoted(const std::string& name) { return QStringLiteral("\"") + q(name) + QStringLiteral("\""); }

inline void error(QWidget* window, const QString& text) { MessageBar::show(window, text, MessageBar::Kind::error); }
inline void success(QWidget* window, const QString& text) { MessageBar::show(window, text, MessageBar::Kind::success); }
inline void warning(QWidget* window, const QString& text) { MessageBar::show(window, text, MessageBar::Kind::warning); }

// An absent or empty project path: no ACL project is open.
inline bool missing(const std::optional<std::string>& projectPath) { return !projectPath || projectPath->empty(); }

}  // namespace fernhollow::ui::acl_messages
