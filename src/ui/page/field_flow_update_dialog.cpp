/*
 * Builds two dialogs that lay out a finished field review and ask for a yes or no. Each keeps only
 * its callback as a member; the review is read during construction. FieldFlowUpdateDialog stacks
 * the lists of a single input, while JoinFieldUpdateDialog places two twoInputSection() frames
 * side by side. The accepting button runs onAccept_ and then closes the dialog, and Cancel closes
 * it without the call, so no field is changed here.
 */
#include "ui/page/field_flow_update_dialog.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/dialogs/outside_click_closer.h"
#include "ui/formula/task_settings_panels.h"
#include "ui/page/page_dialog_parts.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

using namespace page_parts;

// A name such as "R&D" becomes "R&amp;D", so a label that reads its text as HTML shows the name as
// it was typed.
QString escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

// A field "Amount" of type "Double" gives "• Amount (Double)". Both values go into one arg() call,
// which fills the places in a single pass; with chained calls a name containing "%2" would take
// the type into itself. There is one line per field, so the number of lines serves as the count in
// the category titles.
QStringList bulletLines(const FieldList& fields) {
    QStringList lines;
    for (const auto& field : fields) lines << QStringLiteral("• %1 (%2)").arg(escaped(field.name), escaped(field.type));
    return lines;
}

// The scroll area takes ownership of the content, which is why the callers create it without a
// parent. They give it its layout first, as QScrollArea requires.
QScrollArea* scrolling(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    return scroll;
}

// Builds one side of the join review. `first` picks both the half of the review and its accent
// colour; `ownMode` affects only the title.
QWidget* twoInputSection(const TwoInputFieldReview& review, bool first, bool ownMode, QWidget* parent) {
    const std::optional<TwoInputSection>& section = first ? review.first : review.second;
    const QColor color = first ? roleColor(ColorRole::primary) : roleColor(ColorRole::success);
    auto* frame = new QFrame(parent);
    frame->setObjectName(first ? QStringLiteral("firstInputSection") : QStringLiteral("secondInputSection"));
    // An input without a table gets the neutral outline colour in place of its accent.
    const QColor border = section ? color : roleColor(ColorRole::outline);
    // The selector uses the object name set above, so the border stays on this frame and is not
    // repeated on the labels inside.
    frame->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 6px; }")
                             .arg(frame->objectName(), Theme::css(border)));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 10, 12, 10);
    // This return has to come before the code below, which reads through the optional. The stretch
    // lets the centred text fill the whole frame, so an unconnected side stays as tall as its
    // neighbour.
    if (!section) {
        QLabel* none = textLabel(QStringLiteral("No table connected"), TextStyle::bodyMedium, false, frame);
        QFont font = none->font();
        font.setItalic(true);
        none->setFont(font);
        none->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(roleColor(ColorRole::onSurfaceVariant))));
        none->setAlignment(Qt::AlignCenter);
        layout->addWidget(none, 1);
        return frame;
    }
    QLabel* title = textLabel(QString::fromStdString(TwoInputFieldReview::sectionTitle(first, ownMode, section)),
                              TextStyle::titleSmall, true, frame);
    title->setObjectName(QStringLiteral("sectionTitle"));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(color)));
    layout->addWidget(title);
    auto* content = new QWidget;
    auto* fields = new QVBoxLayout(content);
    fields->setContentsMargins(0, 4, 0, 0);
    const auto add = [&](const QString& glyph, const QString& name, const QColor& tone, const QStringList& lines) {
        // An empty category leaves no heading behind: three removed fields give "Removed (3)",
        // none gives nothing at all.
        if (!lines.isEmpty()) {
            fields->addWidget(fieldCategory(glyph, QStringLiteral("%1 (%2)").arg(name).arg(lines.size()), tone, lines));
        }
    };
    add(QStringLiteral("check_circle"), QStringLiteral("No Change"), roleColor(ColorRole::success),
        bulletLines(section->noChange));
    QStringList changed;
    // These lines arrive as finished text, so they need only the bullet and the escaping, not
    // bulletLines().
    for (const auto& line : section->typeChangeLines) changed << QStringLiteral("• ") + escaped(line);
    add(QStringLiteral("edit"), QStringLiteral("Type Changed"), roleColor(ColorRole::warning), changed);
    add(QStringLiteral("remove_circle"), QStringLiteral("Removed"), roleColor(ColorRole::error),
        bulletLines(section->removed));
    add(QStringLiteral("add_circle"), QStringLiteral("Added"), roleColor(ColorRole::primary), bulletLines(section->added));
    // The note goes below whatever lists were added above; it does not replace them.
    if (section->onlyUnchanged()) {
        auto* note = new QHBoxLayout;
        note->addWidget(iconLabel(QStringLiteral("check"), roleColor(ColorRole::success), 14));
        QLabel* text = textLabel(QStringLiteral("No changes detected"), TextStyle::bodySmall);
        text->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(roleColor(ColorRole::success))));
        note->addWidget(text, 1);
        fields->addLayout(note);
    }
    // Takes up the spare height, so short lists stay at the top instead of spreading out.
    fields->addStretch(1);
    // Each side scrolls by itself, and its title, which sits outside the scroll area, stays in
    // sight.
    layout->addWidget(scrolling(content, frame), 1);
    return frame;
}

}  // namespace

FieldFlowUpdateDialog::FieldFlowUpdateDialog(const FieldFlowReview& review, std::function<void()> onAccept,
                                             QWidget* parent)
    : QDialog(parent), onAccept_(std::move(onAccept)) {
    setObjectName(QStringLiteral("fieldFlowUpdateDialog"));
    setWindowTitle(QStringLiteral("Update Field Flow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->addWidget(textLabel(QStringLiteral("Update Field Flow"), TextStyle::titleLarge, true, this));
    auto* content = new QWidget;
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    body->addWidget(textLabel(QStringLiteral("Review the field changes below:"), TextStyle::bodyLarge, true));
    const auto add = [&](const QString& glyph, const QString& name, ColorRole role, const FieldList& fields) {
        // With all three lists empty the body holds just the heading and the info box.
        if (fields.empty()) return;
        const QColor accent = roleColor(role);
        QColor tint = accent;
        // The block's background is its accent at 8 percent opacity; the accent itself is passed
        // at full strength.
        tint.setAlphaF(0.08);
        QWidget* block = buildFieldSection(QStringLiteral("%1 (%2)").arg(name).arg(fields.size()), fields, tint, accent, glyph);
        // The object name comes from the heading: "Fields Being Removed" gives
        // "FieldsBeingRemovedSection". Rewording a heading therefore renames its block for
        // anything that looks it up.
        block->setObjectName(QString(name).remove(' ') + QStringLiteral("Section"));
        body->addWidget(block);
    };
    add(QStringLiteral("check_circle"), QStringLiteral("Matching Fields"), ColorRole::success, review.matching);
    add(QStringLiteral("remove_circle"), QStringLiteral("Fields Being Removed"), ColorRole::error, review.removed);
    add(QStringLiteral("add_circle"), QStringLiteral("Fields Being Added"), ColorRole::primary, review.added);
    body->addWidget(infoBox(
        QStringLiteral("Click \"OK\" to update the input fields to match the proposed fields from the source task.")));
    body->addStretch(1);
    // Only the review scrolls; the title above and the buttons below stay on view however long the
    // lists are.
    layout->addWidget(scrolling(content, this), 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, [this] {
        // The callback runs before accept(), so whoever waits for the dialog to be accepted finds
        // the change already handed over. An empty callback just closes the dialog.
        if (onAccept_) onAccept_();
        accept();
    });
    layout->addWidget(buttons);
    // The size is set before the closer is installed, because the closer is given size().
    resize(700, 500);
    // A click outside is Cancel.
    OutsideClickCloser::install(this, size());
}

// No outside-click closer is installed here, unlike in FieldFlowUpdateDialog, so a stray click
// beside the dialog does not count as Cancel.
JoinFieldUpdateDialog::JoinFieldUpdateDialog(const std::string& taskName, const TwoInputFieldReview& review,
                                             bool ownMode, std::function<void()> onAccept, QWidget* parent)
    : QDialog(parent), onAccept_(std::move(onAccept)) {
    setObjectName(QStringLiteral("joinFieldUpdateDialog"));
    setWindowTitle(QStringLiteral("Join Table Field Update Required"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(12);
    auto* title = new QHBoxLayout;
    title->addWidget(iconLabel(QStringLiteral("warning"), roleColor(ColorRole::warning), 24, this));
    title->addWidget(textLabel(QStringLiteral("Join Table Field Update Required"), TextStyle::titleLarge, true, this), 1);
    layout->addLayout(title);
    layout->addWidget(textLabel(
        QStringLiteral("The incoming fields for \"%1\" have changed:").arg(QString::fromStdString(taskName)),
        TextStyle::bodyLarge, true, this));
    auto* sections = new QHBoxLayout;
    sections->setSpacing(12);
    // Equal stretch shares the width between both inputs, connected or not: at the opening width
    // of 800 that is (800 - 40 - 12) / 2 = 374 pixels each.
    sections->addWidget(twoInputSection(review, true, ownMode, this), 1);
    sections->addWidget(twoInputSection(review, false, ownMode, this), 1);
    layout->addLayout(sections, 1);
    layout->addWidget(infoBox(QStringLiteral("Click \"Accept Changes\" to update the input fields for both tables, "
                                             "or \"Cancel\" to keep the current fields."),
                              this));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QPushButton* accept = buttons->addButton(QStringLiteral("Accept Changes"), QDialogButtonBox::AcceptRole);
    accept->setObjectName(QStringLiteral("acceptButton"));
    accept->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(accept, &QPushButton::clicked, this, [this] {
        if (onAccept_) onAccept_();
        // The class name is needed because the local button pointer `accept` hides the member
        // function of that name.
        QDialog::accept();
    });
    layout->addWidget(buttons);
    resize(800, 600);
}

}  // namespace fernhollow::ui
