/*
 * Builds the small themed widgets that dialogs are put together from, and a ready-made
 * confirmation question. Colours are read from the theme when a widget is built and go into its
 * pixmap or style sheet; nothing here recolours it later. The composite blocks reuse the icon and
 * text labels, and the question ends in the shared opening function, which shows a dialog without
 * waiting for its answer.
 */
#include "ui/page/page_dialog_parts.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui::page_parts {

QColor roleColor(ColorRole role) {
    return Theme::instance().color(role);
}

QLabel* iconLabel(const QString& glyph, const QColor& color, int pixelSize, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The ratio is passed along so the glyph can be drawn for the screen's density. The fixed size
    // below is in logical pixels and stays the same at any ratio.
    label->setPixmap(IconFont::pixmap(glyph, color, pixelSize, label->devicePixelRatioF()));
    label->setFixedSize(pixelSize, pixelSize);
    return label;
}

QLabel* textLabel(const QString& text, TextStyle style, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = Theme::font(style);
    if (bold) font.setBold(true);
    label->setFont(font);
    // Wrapping lets a long text grow downwards instead of forcing its dialog wider.
    label->setWordWrap(true);
    return label;
}

QWidget* fieldCategory(const QString& glyph, const QString& title, const QColor& color, const QStringList& lines,
                       QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(2);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(iconLabel(glyph, color, 18, box));
    QLabel* heading = textLabel(title, TextStyle::titleSmall, true, box);
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(color)));
    head->addWidget(heading, 1);
    layout->addLayout(head);
    for (const QString& line : lines) {
        QLabel* entry = textLabel(line, TextStyle::bodyMedium, false, box);
        // Each entry is parsed as rich text, so a caller must escape plain names that contain
        // angle brackets or ampersands.
        entry->setTextFormat(Qt::RichText);
        // The indent is the icon's 18 pixels plus the header spacing of 6, so entries start under
        // the heading text. Change the three numbers together.
        entry->setContentsMargins(24, 0, 0, 0);
        layout->addWidget(entry);
    }
    return box;
}

QWidget* infoBox(const QString& text, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("infoBox"));
    const QColor tint = roleColor(ColorRole::primaryContainer);
    // The id selector ties the background to this frame alone; a bare declaration would also reach
    // the labels inside it.
    box->setStyleSheet(QStringLiteral("#infoBox { background: %1; border-radius: 6px; }").arg(Theme::css(tint)));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addWidget(iconLabel(QStringLiteral("info"), roleColor(ColorRole::primary), 18, box), 0, Qt::AlignTop);
    QLabel* label = textLabel(text, TextStyle::bodyMedium, false, box);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(roleColor(ColorRole::onPrimaryContainer))));
    layout->addWidget(label, 1);
    return box;
}

QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // A plain frame line is painted in the foreground colour, which is why the style sheet sets
    // the text colour and not a background.
    line->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(roleColor(ColorRole::outlineVariant))));
    return line;
}

QPushButton* tintedButton(const QString& text, const QColor& color, const QString& glyph, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    if (!glyph.isEmpty()) button->setIcon(IconFont::icon(glyph, color, 18));
    // A text button: the filled style of the theme would put the colour on its own accent.
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(Theme::css(color)));
    return button;
}

// Both buttons merely accept or reject, and the callback hangs on the accepted signal, so Cancel,
// Escape and closing the window all skip it. The returned dialog is already open and deletes
// itself, so a caller that keeps it needs a guarded pointer.
QDialog* confirm(QWidget* parent, const QString& title, const QString& text, const QString& confirmLabel,
                 bool destructive, const QString& objectName, std::function<void()> confirmed) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(14);
    layout->addWidget(textLabel(title, TextStyle::titleMedium, true, dialog));
    layout->addWidget(textLabel(text, TextStyle::bodyMedium, false, dialog));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QPushButton* ok = destructive ? tintedButton(confirmLabel, roleColor(ColorRole::error), {}, dialog)
                                  : new QPushButton(confirmLabel, dialog);
    ok->setObjectName(QStringLiteral("confirmButton"));
    // Enter goes to the harmless choice: the confirming button for an ordinary question, Cancel
    // for a destructive one.
    ok->setDefault(!destructive);
    cancel->setDefault(destructive);
    cancel->setFlat(destructive);  // two text buttons, the destructive one in red
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(dialog, &QDialog::accepted, dialog, [confirmed] {
        if (confirmed) confirmed();
    });
    dialog->setMinimumWidth(360);
    openDialog(dialog);
    return dialog;
}

// Ownership passes to the dialog itself here, so it must be created on the heap and not be deleted
// through a stale pointer after closing. The call returns at once; results have to arrive through
// signals connected to the dialog. A widget that is not a QDialog is just shown, without being
// made modal.
void openDialog(QWidget* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (auto* modal = qobject_cast<QDialog*>(dialog)) {
        modal->open();
    } else {
        dialog->show();
    }
}

}  // namespace fernhollow::ui::page_parts
