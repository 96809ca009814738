#pragma once

// Screenshots of UI tests: <build>/screens/<suite>/<name>.png, for people to look at.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace fernhollow::testing {

// Writes `image` as <build>/screens/<suite>/<name>.png; returns its path, or "" when it could not
// be written.
inline QString saveScreenshot(const QImage& image, const QString& suite, const QString& name) {
    const QString folder = QStringLiteral(FERNHOLLOW_BINARY_DIR) + QStringLiteral("/screens/") + suite;
    if (!QDir().mkpath(folder)) return {};
    const QString path = folder + QStringLiteral("/") + name + QStringLiteral(".png");
    return image.save(path) ? path : QString();
}

// Grabs `widget` (laid out and polished first) and writes the PNG; returns its path, or "" when
// it could not be written.
inline QString saveScreenshot(QWidget* widget, const QString& suite, const QString& name) {
    QCoreApplication::processEvents();
    return saveScreenshot(widget->grab().toImage(), suite, name);
}

}  // namespace fernhollow::testing
