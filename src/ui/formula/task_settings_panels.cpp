#include "ui/formula/task_settings_panels.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/shell/icon_font.h"

namespace fernhollow::ui {

QWidget* buildFieldSection(const QString& title, const std::vector<AclField>& fields, const QColor& background,
                           const QColor& accent, const QString& icon) {
    auto* box = new QFrame;
    box->setObjectName("fieldSection");
    QColor border = accent;
    border.setAlphaF(0.3);
    // By class, not by name: a caller may name the box.
    box->setStyleSheet(QString(".QFrame { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(background.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    auto* layout = new QVBoxLayout(box);
    auto* header = new QHBoxLayout;
    auto* glyph = new QLabel;
    glyph->setPixmap(IconFont::pixmap(icon, accent, 18));
    header->addWidget(glyph);
    auto* caption = new QLabel(title);
    caption->setStyleSheet(QString("color: %1; font-weight: bold; font-size: 14px;").arg(accent.name()));
    header->addWidget(caption, 1);
    layout->addLayout(header);
    QColor soft = accent;
    soft.setAlphaF(0.7);
    for (const AclField& field : fields) {
        QString detail = QString::fromStdString(field.type);
        if (field.decimals) detail += ", " + QString::number(*field.decimals) + " decimals";
        auto* line = new QLabel(QString("<span style='color:%1'>\u25cf</span> <b>%2</b> <span style='color:%3'>(%4)</span>")
                                    .arg(accent.name(), QString::fromStdString(field.name).toHtmlEscaped(),
                                         soft.name(QColor::HexArgb), detail.toHtmlEscaped()));
        layout->addWidget(line);
    }
    return box;
}

}  // namespace fernhollow::ui
