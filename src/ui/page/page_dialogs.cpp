/*
 * Builds the page's dialogs in their constructors: each takes its texts or rows, lays them out and
 * wires its buttons to close it. Opening them and acting on the outcome is left to the caller, so
 * no flow is changed here. The outcome is the accepted or rejected state of the dialog; the
 * unsaved changes question and the name prompt also store a value just before they close. Object
 * names on the dialogs and their buttons let other code find them.
 */
#include "ui/page/page_dialogs.h"

#include <algorithm>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/page/page_dialog_parts.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

using namespace page_parts;

// The top margin is two pixels less than the sides and the bottom is fixed, so the default of 20
// gives 20, 18, 20, 14, the same frame as the shared confirmation question.
QVBoxLayout* dialogLayout(QDialog* dialog, int margin = 20) {
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(margin, margin - 2, margin, 14);
    layout->setSpacing(10);
    return layout;
}

// The role decides where the box places the button, following the platform's order, so the order
// of calls does not fix the order on screen. The caller still has to connect the click.
QPushButton* addButton(QDialogButtonBox* box, const QString& text, QDialogButtonBox::ButtonRole role,
                       const QString& objectName) {
    QPushButton* button = box->addButton(text, role);
    button->setObjectName(objectName);
    return button;
}

// The numbered circle of an execution order row, in the task's colour.
QLabel* positionBadge(int position, QRgb argb, QWidget* parent) {
    const int size = 28;
    const qreal ratio = parent ? parent->devicePixelRatioF() : 1.0;
    // The pixmap is sized in device pixels: at a ratio of 2 it is 56 by 56. Setting the ratio
    // before the painter starts lets all drawing below use 28 by 28 logical coordinates.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so without this fill the corners around the circle could
    // show leftovers.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Using fromRgba keeps the alpha part of the colour, which the plain QColor constructor for a
    // QRgb ignores.
    painter.setBrush(QColor::fromRgba(argb));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(0, 0, size, size));
    QFont font = Theme::font(TextStyle::bodyMedium);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QString::number(position));
    // Painting has to end before the pixmap is handed to the label, which takes a copy of it.
    painter.end();
    auto* label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setFixedSize(size, size);
    return label;
}

}  // namespace

// Shows the prompt's texts and collects a yes or no; the clearing itself belongs to whoever
// handles the accepted signal. With no errors in the prompt the heading and list are left out, and
// the rest of the dialog stays the same.
ClearFieldErrorsDialog::ClearFieldErrorsDialog(const ClearFieldErrorsPrompt& prompt, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("clearFieldErrorsDialog"));
    setWindowTitle(QString::fromStdString(prompt.title));
    QVBoxLayout* layout = dialogLayout(this);
    layout->addWidget(textLabel(QString::fromStdString(prompt.title), TextStyle::titleLarge, true, this));
    layout->addWidget(textLabel(QString::fromStdString(prompt.countLine), TextStyle::bodyMedium, false, this));
    if (!prompt.errors.empty()) {
        layout->addWidget(textLabel(QString::fromStdString(prompt.errorsHeading), TextStyle::bodyMedium, true, this));
        auto* list = new QListWidget(this);
        list->setObjectName(QStringLiteral("fieldErrorList"));
        list->setWordWrap(true);
        list->setSelectionMode(QAbstractItemView::NoSelection);
        // The list is for reading only: with no selection and no focus, the keyboard stays with
        // the buttons.
        list->setFocusPolicy(Qt::NoFocus);
        for (const auto& error : prompt.errors) list->addItem(QString::fromStdString(error));
        // A handful of rows on view; a long list scrolls.
        const int rowHeight = list->sizeHintForRow(0) > 0 ? list->sizeHintForRow(0) : 20;
        // At most eight rows set the height. With rows of 20 and a frame width of 1, three errors
        // give 60 + 2 + 4 = 66 pixels, and twelve give 160 + 2 + 4 = 166. The first row's height
        // stands for all of them, so entries that wrap to more lines bring the scroll bar in
        // sooner.
        list->setFixedHeight(std::min<int>(static_cast<int>(prompt.errors.size()), 8) * rowHeight + 2 * list->frameWidth() + 4);
        layout->addWidget(list);
    }
    layout->addWidget(textLabel(QString::fromStdString(prompt.heading), TextStyle::bodyMedium, true, this));
    for (const auto& action : prompt.actions) {
        QLabel* line = textLabel(QString::fromStdString(action), TextStyle::bodyMedium, false, this);
        line->setContentsMargins(12, 0, 0, 0);
        layout->addWidget(line);
    }
    QLabel* note = textLabel(QString::fromStdString(prompt.note), TextStyle::bodySmall, false, this);
    QFont italic = note->font();
    italic.setItalic(true);
    note->setFont(italic);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(roleColor(ColorRole::onSurfaceVariant))));
    layout->addSpacing(4);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = addButton(buttons, QString::fromStdString(prompt.cancelLabel), QDialogButtonBox::RejectRole,
                                    QStringLiteral("cancelButton"));
    QPushButton* clear = addButton(buttons, QString::fromStdString(prompt.confirmLabel), QDialogButtonBox::AcceptRole,
                                   QStringLiteral("clearButton"));
    clear->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(clear, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    setMinimumWidth(440);
}

// Rows appear in the order they are given and each badge prints the row's own position, so the
// caller must pass them already sorted. There is one button, and it just closes the dialog.
ExecutionOrderDialog::ExecutionOrderDialog(const std::vector<ExecutionOrderRow>& rows, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("executionOrderDialog"));
    setWindowTitle(QStringLiteral("Task Execution Order"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    QLabel* title = new QLabel(QStringLiteral("Task Execution Order"), this);
    QFont titleFont = Theme::font(TextStyle::titleLarge);
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    layout->addWidget(textLabel(
        QStringLiteral("The workflow is valid! Tasks will be executed in the following order:"), TextStyle::bodyMedium,
        true, this));
    // Created without a parent because the scroll area takes ownership in setWidget below.
    auto* list = new QWidget;
    auto* rowsLayout = new QVBoxLayout(list);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(6);
    for (const auto& row : rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        line->addWidget(positionBadge(row.position, row.color, this), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        QLabel* name = textLabel(QString::fromStdString(row.name), TextStyle::bodyMedium, true);
        name->setObjectName(QStringLiteral("orderRowName"));
        texts->addWidget(name);
        QLabel* description = textLabel(QString::fromStdString(row.description), TextStyle::bodySmall);
        description->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(roleColor(ColorRole::onSurfaceVariant))));
        texts->addWidget(description);
        line->addLayout(texts, 1);
        // Adding the row to the installed layout makes the list widget the parent of its badge and
        // labels. Until then the labels have no parent, and the badge has the dialog, whose pixel
        // ratio it was drawn with.
        rowsLayout->addLayout(line);
    }
    // The scroll area stretches the list to fill its view; this spare space at the end keeps a
    // short list packed at the top.
    rowsLayout->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("orderList"));
    scroll->setWidget(list);
    // Lets the rows follow the width of the view, so long names and descriptions wrap.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = addButton(buttons, QStringLiteral("Close"), QDialogButtonBox::AcceptRole,
                                   QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    const int screenHeight = screen() ? screen()->availableGeometry().height() : 800;
    setFixedWidth(400);
    setMaximumHeight(screenHeight * 7 / 10);
    // The starting height is 150 plus 46 for each row, capped at 70 percent of the available
    // screen height. On 1000 pixels the cap is 700: five rows open at 380, while twenty would need
    // 1070, so they open at 700 and scroll. With no screen known, 800 is assumed and the cap is
    // 560.
    resize(400, std::min(screenHeight * 7 / 10, 150 + static_cast<int>(rows.size()) * 46));
}

// Both "Save" and "Don't Save" accept the dialog, so the accepted state alone cannot tell them
// apart; a caller has to read the stored answer. That answer starts as cancel, so Escape or the
// window's close button needs no handling of its own.
UnsavedChangesDialog::UnsavedChangesDialog(const QString& question, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("unsavedChangesDialog"));
    setWindowTitle(QString::fromLatin1(UnsavedChangesGuard::kTitle));
    QVBoxLayout* layout = dialogLayout(this);
    layout->addWidget(textLabel(QString::fromLatin1(UnsavedChangesGuard::kTitle), TextStyle::titleLarge, true, this));
    QLabel* text = textLabel(question, TextStyle::bodyMedium, false, this);
    text->setObjectName(QStringLiteral("questionLabel"));
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const auto button = [&](const QString& label, const QString& name, GuardAnswer answer) {
        auto* push = new QPushButton(label, this);
        push->setObjectName(name);
        connect(push, &QPushButton::clicked, this, [this, answer] {
            // Stored before the dialog closes, because slots connected to its closing signals may
            // read the answer straight away.
            answer_ = answer;
            answer == GuardAnswer::cancel ? reject() : accept();
        });
        buttons->addWidget(push);
        return push;
    };
    button(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), GuardAnswer::cancel);
    button(QStringLiteral("Don't Save"), QStringLiteral("discardButton"), GuardAnswer::discard);
    button(QStringLiteral("Save"), QStringLiteral("saveButton"), GuardAnswer::save)->setDefault(true);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

FlowNameDialog::FlowNameDialog(const Texts& texts, QWidget* parent) : QDialog(parent), texts_(texts) {
    setObjectName(QStringLiteral("flowNameDialog"));
    setWindowTitle(texts.title);
    QVBoxLayout* layout = dialogLayout(this);
    layout->addWidget(textLabel(texts.title, TextStyle::titleLarge, true, this));
    layout->addWidget(textLabel(texts.prompt, TextStyle::bodyMedium, false, this));
    auto* form = new QFormLayout;
    field_ = new QLineEdit(texts.initial, this);
    field_->setObjectName(QStringLiteral("nameField"));
    field_->setMinimumWidth(280);
    form->addRow(texts.fieldLabel, field_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = addButton(buttons, QStringLiteral("Cancel"), QDialogButtonBox::RejectRole,
                                    QStringLiteral("cancelButton"));
    QPushButton* ok = addButton(buttons, texts.acceptLabel, QDialogButtonBox::AcceptRole, QStringLiteral("acceptButton"));
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Goes through the name check instead of straight to accept, so a blank name can keep the
    // dialog open.
    connect(ok, &QPushButton::clicked, this, &FlowNameDialog::tryAccept);
    connect(field_, &QLineEdit::returnPressed, this, &FlowNameDialog::tryAccept);
    layout->addWidget(buttons);
    field_->setFocus();
    // With the text selected, typing replaces the suggested name at once.
    field_->selectAll();
}

void FlowNameDialog::tryAccept() {
    const QString trimmed = field_->text().trimmed();
    if (trimmed.isEmpty() && !texts_.blankMeans) return;  // nothing to save under
    name_ = trimmed.isEmpty() ? *texts_.blankMeans : trimmed;
    accept();
}

// An information dialog whose single button accepts it, so accepted means no more than that it was
// read. The body text has an object name because it is the part that differs with what was asked.
PlaceholderDialog::PlaceholderDialog(const QString& title, const QString& heading, const QString& text, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("placeholderDialog"));
    setWindowTitle(title);
    QVBoxLayout* layout = dialogLayout(this);
    auto* head = new QHBoxLayout;
    head->addWidget(iconLabel(QStringLiteral("construction"), roleColor(ColorRole::primary), 28, this));
    head->addWidget(textLabel(heading, TextStyle::titleLarge, true, this), 1);
    layout->addLayout(head);
    QLabel* body = textLabel(text, TextStyle::bodyMedium, false, this);
    body->setObjectName(QStringLiteral("placeholderText"));
    layout->addWidget(body);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = addButton(buttons, QStringLiteral("Close"), QDialogButtonBox::AcceptRole,
                                   QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    setMinimumWidth(440);
}

// Lists the given items and reports the decision through the dialog's state: "Allow and Run"
// accepts, while Cancel, Escape and closing the window reject. Starting the run, and remembering
// that the flow was reviewed, is up to the caller.
FlowReviewDialog::FlowReviewDialog(const std::vector<std::string>& items, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("flowReviewDialog"));
    setWindowTitle(QStringLiteral("Review Imported Flow"));
    QVBoxLayout* layout = dialogLayout(this);
    auto* head = new QHBoxLayout;
    head->addWidget(iconLabel(QStringLiteral("policy"), roleColor(ColorRole::warning), 26, this));
    head->addWidget(textLabel(QStringLiteral("Review Imported Flow"), TextStyle::titleLarge, true, this), 1);
    layout->addLayout(head);
    layout->addWidget(textLabel(QStringLiteral("This flow came from outside the project. Before its first run, "
                                               "check what it will do beyond the project:"),
                                TextStyle::bodyMedium, false, this));
    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("reviewItems"));
    for (const auto& item : items) list->addItem(QString::fromStdString(item));
    list->setWordWrap(true);
    // This is a minimum, not a fixed height: three items ask for 92 pixels, and eight would ask
    // for 232 and are held to 220. The stretch given to the list lets it grow when the dialog is
    // enlarged.
    list->setMinimumHeight(std::min(220, 28 * static_cast<int>(items.size()) + 8));
    layout->addWidget(list, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = addButton(buttons, QStringLiteral("Cancel"), QDialogButtonBox::RejectRole,
                                    QStringLiteral("cancelButton"));
    QPushButton* allow = addButton(buttons, QStringLiteral("Allow and Run"), QDialogButtonBox::AcceptRole,
                                   QStringLiteral("allowButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(allow, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    // Comes last because the size hint depends on everything added to the layout above.
    resize(560, sizeHint().height());
}

}  // namespace fernhollow::ui
