/*
 * Loads a fixed list of font files into the application and makes DejaVu Sans at 13 pixels its
 * default font, once per process, with the result kept for later calls.
 */
#include "ui/shell/application_fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include "ui/shell/icon_font.h"

namespace fernhollow::ui {
namespace {

const QStringList kFontFiles = {
    QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
    QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"),
    QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
    QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"),
};

}  // namespace

bool installApplicationFonts() {
    static const bool loaded = [] {
        bool all = true;
        // The load stands left of &&, so one failure does not stop the remaining files from being
        // tried.
        for (const auto& file : kFontFiles) all = QFontDatabase::addApplicationFont(file) >= 0 && all;
        QFont text(QStringLiteral("DejaVu Sans"));
        text.setPixelSize(13);
        QApplication::setFont(text);
        return all && QFontDatabase::families().contains(IconFont::family());
    }();
    return loaded;
}

}  // namespace fernhollow::ui
