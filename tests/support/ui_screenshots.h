#pragma once

// Screenshots of UI tests: <build>/screens/<suite>/<name>.png, for people to look at.

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace fernhollow::testing {

// Grabs `widget` (laid out and polished first) and writes the PNG; returns its path, or "" when
// it could not be written.
inline QString saveScreenshot(QWidget* widget, const QString& suite, const QString& name) {
    const QString folder = QStringLiteral(FERNHOLLOW_BINARY_DIR) + QStringLiteral("/screens/") + suite;
    if (!QDir().mkpath(folder)) return {};
    QCoreApplication::processEvents();
    const QString path = folder + QStringLiteral("/") + name + QStringLiteral(".png");
    return widget->grab().save(path) ? path : QString();
}

}  // namespace fernhollow::testing
