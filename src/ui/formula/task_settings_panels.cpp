/*
 * Builds two ready-made widgets for task settings: a coloured box that lists fields, and a panel
 * for choosing the field of a running total. Both are returned without a parent, so the caller
 * takes ownership by placing them in a layout or deleting them. Neither keeps state outside its
 * widgets; the panel reports choices through the callback it was given.
 */
#include "ui/formula/task_settings_panels.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/utils/config_text.h"
#include "ui/shell/icon_font.h"

namespace fernhollow::ui {

QWidget* buildFieldSection(const QString& title, const std::vector<AclField>& fields, const QColor& background,
                           const QColor& accent, const QString& icon) {
    auto* box = new QFrame;
    box->setObjectName("fieldSection");
    QColor border = accent;
    // The alpha only survives because the colour is written with HexArgb below; the plain name()
    // would drop it.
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
        // Tests whether decimals are given, not their value: type NUMERIC with 2 decimals reads
        // "(NUMERIC, 2 decimals)", and 0 is still shown.
        if (field.decimals) detail += ", " + QString::number(*field.decimals) + " decimals";
        // All four values go into one arg() call, so a field name containing "%3" is not taken for
        // a placeholder. Name and detail are escaped because the label renders HTML.
        auto* line = new QLabel(QString("<span style='color:%1'>\u25cf</span> <b>%2</b> <span style='color:%3'>(%4)</span>")
                                    .arg(accent.name(), QString::fromStdString(field.name).toHtmlEscaped(),
                                         soft.name(QColor::HexArgb), detail.toHtmlEscaped()));
        layout->addWidget(line);
    }
    return box;
}

QWidget* buildRunningTotalsUI(const AnalyticsTask& task, const QString& config,
                              std::function<void(const QString&)> onChanged) {
    auto* panel = new QWidget;
    panel->setObjectName("runningTotalsPanel");
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel("Running Total Configuration:");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(new QLabel("Select Numeric Field:"));
    const FieldList fields = task.getOutputFields();
    // This covers a task with no output fields at all. If there are fields but none is numeric,
    // the drop-down is still built, only empty.
    if (fields.empty()) {
        auto* none = new QLabel("No fields available");
        none->setObjectName("runningTotalNoFields");
        QFont italic = none->font();
        italic.setItalic(true);
        none->setFont(italic);
        layout->addWidget(none);
        return panel;
    }
    auto* row = new QHBoxLayout;
    auto* label = new QLabel("Field to Sum");
    row->addWidget(label);
    auto* choice = new QComboBox;
    choice->setObjectName("fieldToSum");
    label->setBuddy(choice);
    for (const AclField& field : fields) {
        if (config_text::toLower(field.type) == "numeric") choice->addItem(QString::fromStdString(field.name));
    }
    // An empty text, or a field no longer among the numeric ones, starts with nothing chosen.
    choice->setCurrentIndex(config.isEmpty() ? -1 : choice->findText(config));
    // activated fires on the user's choice only, so setting the starting index reports nothing.
    // The callback is moved into the connection, which ends with the drop-down.
    QObject::connect(choice, &QComboBox::activated, choice, [choice, onChanged = std::move(onChanged)](int index) {
        if (onChanged && index >= 0) onChanged(choice->itemText(index));
    });
    row->addWidget(choice, 1);
    layout->addLayout(row);
    return panel;
}

}  // namespace fernhollow::ui
