#include "ui/formula/task_settings_panels.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/utils/config_text.h"
#include "ui/shell/icon_font.h"

namespace fernhollow::ui {

namespace {

QLabel* bold(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* italic(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet("font-style: italic;");
    return label;
}

}  // namespace

RunningTotalsPanel::RunningTotalsPanel(const std::vector<AclField>& outputFields, const QString& config, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bold("Running Total Configuration:"));
    layout->addWidget(new QLabel("Select Numeric Field:"));
    if (outputFields.empty()) {
        layout->addWidget(italic("No fields available"));
        return;
    }
    layout->addWidget(new QLabel("Field to Sum"));
    box_ = new QComboBox;
    box_->setObjectName("fieldToSum");
    for (const AclField& field : outputFields) {
        if (config_text::toLower(field.type) == "numeric") box_->addItem(QString::fromStdString(field.name));
    }
    box_->setCurrentIndex(box_->findText(config));
    connect(box_, &QComboBox::activated, this, [this](int index) { emit changed(box_->itemText(index)); });
    layout->addWidget(box_);
}

QWidget* buildFieldSection(const QString& title, const std::vector<AclField>& fields, const QColor& background,
                           const QColor& accent, const QString& icon) {
    auto* box = new QFrame;
    box->setObjectName("fieldSection");
    QColor border = accent;
    border.setAlphaF(0.3);
    box->setStyleSheet(QString("QFrame#fieldSection { background: %1; border: 1px solid %2; border-radius: 8px; }")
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
