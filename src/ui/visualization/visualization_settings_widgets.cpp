/*
 * Builds the headings, labels, dropdowns, check boxes and title fields that the chart settings
 * panels are put together from. The builders return widgets without a parent, so the layout or
 * parent that the caller puts them in takes ownership. Controls get their starting value before or
 * without triggering their callback: they listen to Qt signals that report user actions only, so
 * filling a panel from the configuration doesn't call back into the editor.
 */
#include "ui/visualization/visualization_settings_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/shell/theme.h"
#include "ui/visualization/chart_type_icon.h"
#include "ui/visualization/visualization_editor_state.h"

namespace fernhollow::ui::viz_widgets {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

QString colored(const QColor& color) { return QStringLiteral("color: %1;").arg(Theme::css(color)); }

}  // namespace

bool hasField(const FieldList& fields, const std::string& name) {
    for (const AclField& f : fields)
        if (f.name == name) return true;
    return false;
}

QWidget* panelHeading(VisualizationChartType type, const QString& title, const QString& description) {
    auto* heading = new QWidget;
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Stretch 0 here and 1 for the texts give the spare width to the wrapping description; the top
    // alignment keeps the icon level with the title when the description takes several lines.
    row->addWidget(chartTypeIcon(type, Theme::instance().color(ColorRole::primary), 28), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(title);
    name->setObjectName(QStringLiteral("settingsPanelTitle"));
    QFont font = Theme::font(TextStyle::titleMedium);
    font.setBold(true);
    name->setFont(font);
    texts->addWidget(name);
    texts->addWidget(note(description));
    row->addLayout(texts, 1);
    return heading;
}

QLabel* sectionHeading(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = Theme::font(TextStyle::titleSmall);
    font.setBold(true);
    label->setFont(font);
    label->setContentsMargins(0, 8, 0, 0);
    return label;
}

QLabel* note(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(Theme::font(TextStyle::bodySmall));
    label->setStyleSheet(colored(Theme::instance().color(ColorRole::onSurfaceVariant)));
    return label;
}

QLabel* errorNote(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(colored(Theme::instance().color(ColorRole::error)));
    return label;
}

QWidget* labeledField(const QString& label, const QString& help, QWidget* field) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* caption = new QLabel(label);
    caption->setFont(Theme::font(TextStyle::bodyMedium));
    // With a buddy set, an ampersand in the caption marks a shortcut key that moves the focus to
    // the field, so a literal one has to be doubled.
    caption->setBuddy(field);
    column->addWidget(caption);
    column->addWidget(field);
    if (!help.isEmpty()) column->addWidget(note(help));
    return box;
}

QComboBox* fieldDropdown(const FieldList& fields, const std::string& selected, bool optional, const QString& objectName,
                         std::function<void(const std::string&)> chosen) {
    auto* combo = new QComboBox;
    combo->setObjectName(objectName);
    // Sizes the box for about 12 characters rather than for its longest entry, so a long field
    // name can't force the panel wider.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(12);
    if (optional) combo->addItem(QStringLiteral("(None)"), QString());
    for (const AclField& field : fields) combo->addItem(q(field.name) + QStringLiteral("  (") + q(field.type) + ")", q(field.name));
    int index = -1;
    if (!selected.empty()) {
        // The search skips "(None)". With an optional list of a and b and "b" selected, it starts
        // at 1 and stops at 2. An empty or unlisted name leaves -1, so the placeholder shows, also
        // in an optional dropdown.
        for (int i = optional ? 1 : 0; i < combo->count(); ++i) {
            if (combo->itemData(i).toString() == q(selected)) {
                index = i;
                break;
            }
        }
    }
    // Adding the first entry to an empty combo box makes it current, so -1 must be set explicitly
    // when nothing matched.
    combo->setCurrentIndex(index);
    combo->setPlaceholderText(QStringLiteral("Select a field"));
    // `activated` fires for a user's choice, even of the entry already selected, and not for
    // setCurrentIndex. The combo box is also the connection's context, so the handler goes away
    // with it.
    QObject::connect(combo, &QComboBox::activated, combo, [combo, chosen](int i) {
        if (i < 0) return;
        chosen(combo->itemData(i).toString().toStdString());
    });
    return combo;
}

QComboBox* choiceDropdown(const std::vector<QString>& entries, int selected, const QString& objectName,
                          std::function<void(int)> chosen) {
    auto* combo = new QComboBox;
    combo->setObjectName(objectName);
    for (const QString& entry : entries) combo->addItem(entry);
    // The position is passed on as it is: -1, which indexOf returns for a value it doesn't find,
    // leaves nothing selected.
    combo->setCurrentIndex(selected);
    QObject::connect(combo, &QComboBox::activated, combo, [chosen](int i) {
        if (i >= 0) chosen(i);
    });
    return combo;
}

QCheckBox* checkBox(const QString& text, bool checked, const QString& objectName, std::function<void(bool)> toggled) {
    auto* box = new QCheckBox(text);
    box->setObjectName(objectName);
    box->setChecked(checked);
    box->setCursor(Qt::PointingHandCursor);
    // `clicked` isn't emitted by setChecked, unlike `toggled`, so code that sets the box doesn't
    // report a user change.
    QObject::connect(box, &QCheckBox::clicked, box, [toggled](bool on) { toggled(on); });
    return box;
}

// The handlers keep the state pointer and a copy of `redraw`, not the host reference. The host may
// therefore be gone when the user types, but the state must outlive both fields.
void addSharedTitleFields(QVBoxLayout* layout, VisualizationSettingsHost& host, const QString& titleHelp) {
    VisualizationEditorState* state = host.state;
    auto* title = new QLineEdit(q(state->titleText()));
    title->setObjectName(QStringLiteral("chartTitleField"));
    QObject::connect(title, &QLineEdit::textEdited, title, [state, redraw = host.redraw](const QString& text) {
        // The state is changed before the redraw, so that the redraw finds the new text.
        state->setTitleText(text.toStdString());
        redraw();
    });
    layout->addWidget(labeledField(QStringLiteral("Chart title"), titleHelp, title));
    auto* subtitle = new QLineEdit(q(state->subtitleText()));
    subtitle->setObjectName(QStringLiteral("chartSubtitleField"));
    QObject::connect(subtitle, &QLineEdit::textEdited, subtitle, [state, redraw = host.redraw](const QString& text) {
        state->setSubtitleText(text.toStdString());
        redraw();
    });
    layout->addWidget(labeledField(QStringLiteral("Subtitle"), QStringLiteral("Optional."), subtitle));
}

}  // namespace fernhollow::ui::viz_widgets
