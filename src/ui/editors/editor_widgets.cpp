/*
 * Supplies the small widgets from which the editors build their forms, and the wording of the note
 * on automatic output names. The label and button builders return widgets without a parent, so the
 * caller has to put each one into a layout, which takes it over. framedBox instead adds its frame
 * to the given layout and hands back the column to fill.
 */
#include "ui/editors/editor_widgets.h"

#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/sql_utils/flow_task_table_names.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

// The table name alone picks the wording: Task002 returned unchanged gives the session-end note,
// while Task002_F7 differs from the task name and gives the note that it stays.
QString autoNamedOutputNote(const std::string& taskName, const std::optional<std::string>& flowId) {
    const std::string table = flowTaskTableName(taskName, flowId);
    const QString quoted = QStringLiteral("\"") + QString::fromStdString(table) + QStringLiteral("\"");
    if (table == taskName) return QStringLiteral("Output is named ") + quoted + QStringLiteral(" and is hidden / cleared at session end.");
    return QStringLiteral("Output is named ") + quoted + QStringLiteral(" and is hidden; it stays in the project with the flow.");
}

QLabel* boldLabel(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* noteLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet("color: gray; font-size: 12px; font-style: italic;");
    return label;
}

QLabel* helpLine(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet("color: gray; font-size: 12px;");
    return label;
}

QLabel* errorLabel(const char* objectName) {
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setStyleSheet(QString("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::error))));
    // Setting a text later does not undo hide(), so the caller must also show the label.
    label->hide();
    return label;
}

QToolButton* iconButton(const char* objectName, const QString& icon, const QColor& color, const QString& tooltip) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setIcon(IconFont::icon(icon, color, 18));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    return button;
}

QVBoxLayout* framedBox(QVBoxLayout* into, const QString& title, const char* objectName) {
    auto* box = new QFrame;
    box->setObjectName(objectName);
    box->setFrameShape(QFrame::StyledPanel);
    // Given the frame as parent, the column becomes its layout, so widgets added to it later
    // belong to the frame.
    auto* column = new QVBoxLayout(box);
    if (!title.isEmpty()) column->addWidget(boldLabel(title));
    into->addWidget(box);
    return column;
}

}  // namespace fernhollow::ui
