/*
 * Builds the two modal dialogs of the tour from constant tables of lines and buttons.
 * openTourDialog() makes the frame, the scrolling text and the button row, and wires each button
 * to close the dialog with its own result code. The show functions then attach their reaction to
 * the finished signal before opening, so a button and any other way of closing end in the same
 * handler. Opening returns at once, and the dialog deletes itself when closed.
 */
#include "ui/tour/ftx_dialogs.h"

#include <algorithm>
#include <span>

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/tour/ftx_controller.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/outside_click_closer.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

// How addLines() draws a line: lead is bodyLarge plus one pixel, heading is bodyMedium in
// demi-bold with 4 extra pixels above it, and plain is bodyMedium as it is.
enum class Look { plain, lead, heading };

struct Line {
    const char* text;
    Look look = Look::plain;
};

const Line kWelcomeLines[] = {
    {"Let's build your first analysis in under 5 minutes.", Look::lead},
    {"This guided walkthrough will show you how to:", Look::heading},
    {"\u2713  Import data"},
    {"\u2713  Create a flow"},
    {"\u2713  Add tasks"},
    {"\u2713  Run analysis"},
    {"\u2713  Export results"},
};

const Line kCompletionLines[] = {
    {"You have learned how to:"},
    {"\u2713  Import data"},
    {"\u2713  Create flows"},
    {"\u2713  Add tables"},
    {"\u2713  Add tasks"},
    {"\u2713  Run tasks"},
    {"\u2713  View logs"},
    {"\u2713  Create scripts"},
    {"\u2713  Export to Excel"},
    {"Suggested next tutorials:", Look::heading},
    {"\u2022 Importing Excel Files"},
    {"\u2022 Importing JSON Files"},
    {"\u2022 Join Tables"},
    {"\u2022 Duplicate Testing"},
    {"\u2022 Cross Tab Analysis"},
    {"\u2022 Working with SQL"},
    {"\u2022 Scheduling Analytics"},
};

// The dialog's lines, one label each, in a scroll area that grows up to a screenful.
void addLines(QDialog* dialog, QVBoxLayout* column, std::span<const Line> lines) {
    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(6);
    for (const auto& line : lines) {
        auto* label = new QLabel(QString::fromUtf8(line.text), content);
        label->setWordWrap(true);
        QFont font = Theme::font(line.look == Look::lead ? TextStyle::bodyLarge : TextStyle::bodyMedium);
        // Theme::font() has to give a size in pixels here: for a font sized in points pixelSize()
        // is -1, and the sum of 0 is a size Qt refuses.
        if (line.look == Look::lead) font.setPixelSize(font.pixelSize() + 1);
        if (line.look == Look::heading) font.setWeight(QFont::DemiBold);
        label->setFont(font);
        if (line.look == Look::heading) list->addSpacing(4);
        list->addWidget(label);
    }
    auto* scroll = new QScrollArea(dialog);
    scroll->setObjectName(QStringLiteral("ftxDialogContent"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // The text's own height, capped at 480: content that asks for 300 gets a minimum of 300, while
    // content that asks for 700 gets 480 and scrolls unless the dialog is made taller.
    scroll->setMinimumHeight(std::min(content->sizeHint().height(), 480));
    column->addWidget(scroll, 1);
}

// The result is handed to QDialog::done(), so it is also the number that the finished signal
// reports.
struct Button {
    const char* text;
    const char* objectName;
    int result;
    bool primary;
};

// A modal dialog of the tour: heading, lines, and buttons that each close it with their result.
QDialog* openTourDialog(QWidget* parent, const QString& objectName, const QString& title, std::span<const Line> lines,
                        std::span<const Button> buttons) {
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = beginDialog(dialog, objectName, title, 460);
    addLines(dialog, column, lines);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (const auto& button : buttons) {
        auto* b = new QPushButton(QString::fromUtf8(button.text), dialog);
        b->setObjectName(QString::fromLatin1(button.objectName));
        b->setProperty("flat", !button.primary);
        b->setDefault(button.primary);
        // Push buttons in a dialog are auto-default unless told otherwise. Turning it off keeps
        // Enter from pressing a secondary button just because it has the focus.
        b->setAutoDefault(button.primary);
        const int result = button.result;
        QObject::connect(b, &QPushButton::clicked, dialog, [dialog, result] { dialog->done(result); });
        row->addWidget(b);
    }
    column->addLayout(row);
    return dialog;
}

}  // namespace

QDialog* showFtxWelcomeDialog(QWidget* parent, std::function<void(std::optional<bool>)> chosen) {
    // Kept apart from QDialog::Rejected (0) and QDialog::Accepted (1): Escape rejects the dialog
    // with 0, which matches neither choice and is passed on as no answer.
    constexpr int kSkip = 2;
    constexpr int kStart = 3;
    static constexpr Button kButtons[] = {{"Skip", "ftxWelcomeSkip", kSkip, false},
                                          {"Start walkthrough", "ftxWelcomeStart", kStart, true}};
    auto* dialog = openTourDialog(parent, QStringLiteral("ftxWelcomeDialog"), QStringLiteral("Welcome to Fernhollow"),
                                  kWelcomeLines, kButtons);
    QObject::connect(dialog, &QDialog::finished, dialog, [chosen](int result) {
        // An empty function is accepted; calling one would throw.
        if (!chosen) return;
        if (result == kStart) return chosen(true);
        if (result == kSkip) return chosen(false);
        chosen(std::nullopt);
    });
    dialog->open();
    return dialog;
}

QDialog* showFtxCompletionDialog(FtxController& tour, QWidget* parent) {
    static constexpr Button kButtons[] = {{"Continue using QXJ", "ftxCompletionContinue", QDialog::Accepted, true}};
    auto* dialog = openTourDialog(parent, QStringLiteral("ftxCompletionDialog"), QStringLiteral("Congratulations"),
                                  kCompletionLines, kButtons);
    // The tour is captured by reference, so it has to outlive the dialog.
    QObject::connect(dialog, &QDialog::finished, dialog, [&tour](int) { tour.completeWalkthrough(); });
    OutsideClickCloser::install(dialog);
    dialog->open();
    return dialog;
}

}  // namespace fernhollow::ui
