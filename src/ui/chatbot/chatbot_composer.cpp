/*
 * Builds the input area of the chat: toggles for the context a request carries, a chip for a
 * selected piece of SQL, the text field and the buttons that send or stop. A click on a response
 * button passes the trimmed text and the response type to the `send_` callback. The owner reads
 * the toggles through `parts`, and calls `taken` to empty the field, as sending does not clear it.
 * The chip's state also belongs to the owner: the composer emits `selectionCleared` and waits for
 * `setSelectionLabel`.
 */
#include "ui/chatbot/chatbot_composer.h"

#include <algorithm>

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include "ui/chatbot/sql_selection_context_chip.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

// `send` must hold a callable, because it is called without a check.
ChatbotComposer::ChatbotComposer(Send send, QWidget* parent) : QWidget(parent), send_(std::move(send)) {
    setObjectName(QStringLiteral("chatbotComposer"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 12);
    auto* sends = new QLabel(QStringLiteral("The request carries:"), this);
    sends->setFont(Theme::font(TextStyle::bodySmall));
    column->addWidget(sends);
    auto* parts = new QGridLayout;
    parts->setHorizontalSpacing(12);
    parts->setVerticalSpacing(2);
    int placed = 0;
    // Creates a ticked box and puts it in the next cell, three to a row: the fourth box has
    // `placed` 3 and lands in row 1, column 0. The counter is captured by reference, which works
    // because the helper is used only inside this constructor.
    const auto toggle = [this, parts, &placed](const char* name) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(true);
        box->setFont(Theme::font(TextStyle::bodySmall));
        box->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);  // its count is never cut off
        parts->addWidget(box, placed / 3, placed % 3);
        ++placed;
        return box;
    };
    tables_ = toggle("contextTables");
    scripts_ = toggle("contextScripts");
    flows_ = toggle("contextFlows");
    canvas_ = toggle("contextCanvas");
    rules_ = toggle("contextRules");
    rules_->setText(QStringLiteral("Task rules (flows)"));
    // The boxes use columns 0 to 2, so the empty fourth column takes the spare width and keeps
    // them together on the left.
    parts->setColumnStretch(3, 1);
    column->addLayout(parts);
    rowsNote_ = new QLabel(QStringLiteral("Table schemas only: no table rows are sent."), this);
    rowsNote_->setObjectName(QStringLiteral("contextRowsNote"));
    rowsNote_->setFont(Theme::font(TextStyle::bodySmall));
    column->addWidget(rowsNote_);

    chip_ = new SqlSelectionContextChip(this);
    chip_->hide();
    connect(chip_, &SqlSelectionContextChip::cleared, this, &ChatbotComposer::selectionCleared);
    column->addWidget(chip_, 0, Qt::AlignLeft);

    field_ = new QPlainTextEdit(this);
    field_->setObjectName(QStringLiteral("chatbotInput"));
    field_->setPlaceholderText(QStringLiteral("Type your request..."));
    field_->setMinimumHeight(40);
    field_->setMaximumHeight(140);
    column->addWidget(field_);
    connect(field_, &QPlainTextEdit::textChanged, this, &ChatbotComposer::textChanged);
    // The layout's size signal also fires when lines wrap differently at a new width, which
    // changes the height without a text change.
    connect(field_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &ChatbotComposer::fitField);

    auto* controls = new QHBoxLayout;
    controls->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    stop_ = new QPushButton(QStringLiteral("Stop"), this);
    stop_->setObjectName(QStringLiteral("chatbotStopButton"));
    stop_->hide();
    connect(stop_, &QPushButton::clicked, this, &ChatbotComposer::stopRequested);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("chatbotCancelButton"));
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // `isHidden` reports whether the chip itself was hidden. `isVisible` would also be false
        // while the surrounding panel is closed.
        if (field_->toPlainText().isEmpty() && chip_->isHidden()) return;
        field_->clear();
        emit selectionCleared();
    });
    discussion_ = new QPushButton(QStringLiteral("Response in discussion"), this);
    discussion_->setObjectName(QStringLiteral("chatbotSendDiscussion"));
    sql_ = new QPushButton(QStringLiteral("Response in SQL code"), this);
    sql_->setObjectName(QStringLiteral("chatbotSendSql"));
    flow_ = new QPushButton(QStringLiteral("Response in Flow Diagram"), this);
    flow_->setObjectName(QStringLiteral("chatbotSendFlow"));
    controls->addWidget(stop_);
    controls->addWidget(cancel_);
    controls->addWidget(discussion_);
    buttons->addWidget(sql_);
    buttons->addWidget(flow_);
    // Narrow padding, so two response buttons fit a row of the narrowest panel.
    for (QPushButton* button : {stop_, cancel_, discussion_, sql_, flow_}) {
        button->setStyleSheet(QStringLiteral("QPushButton { padding-left: 10px; padding-right: 10px; }"));
        // The 28 pixels cover the 20 of padding set above and leave 8 for the frame, so a caption
        // 100 pixels wide gets a button of at least 128.
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 28);
    }
    column->addLayout(controls);
    column->addLayout(buttons);
    // Shared by the three response buttons, which copy it because it is local to the constructor.
    // Blank text sends nothing.
    const auto sendAs = [this](AIResponseType type) {
        const QString text = field_->toPlainText().trimmed();
        if (text.isEmpty()) return;
        send_(text, type);
    };
    connect(discussion_, &QPushButton::clicked, this, [sendAs] { sendAs(AIResponseType::discussion); });
    connect(sql_, &QPushButton::clicked, this, [sendAs] { sendAs(AIResponseType::sql); });
    connect(flow_, &QPushButton::clicked, this, [sendAs] { sendAs(AIResponseType::flow); });
    // Gives the toggles their first captions, disables the response buttons for the empty field
    // and sets its starting height.
    setProject(AppMode::Fernhollow, 0, 0, 0, 0);
    textChanged();
    fitField();
}

// One line high at first, growing with the text up to 140 pixels, then scrolling.
void ChatbotComposer::fitField() {
    // For a plain text edit the document height is counted in lines, not pixels, so it is
    // multiplied by the line spacing below.
    const int lines = std::max(1, static_cast<int>(field_->document()->size().height()));
    const int height = lines * field_->fontMetrics().lineSpacing() + 2 * static_cast<int>(field_->document()->documentMargin()) +
                       2 * field_->frameWidth();
    // With a line spacing of 16, a margin of 4 and a frame of 1, three lines need 48 + 8 + 2 = 58
    // pixels. One line needs 26 and is raised to 40; ten need 170 and are cut to 140.
    field_->setFixedHeight(std::clamp(height, 40, 140));
}

// An empty optional hides the chip and leaves its old label in place, unseen until the next one is
// set.
void ChatbotComposer::setSelectionLabel(const std::optional<QString>& label) {
    chip_->setVisible(label.has_value());
    if (label) chip_->setLabel(*label);
}

void ChatbotComposer::setProject(AppMode mode, std::size_t tables, std::size_t scripts, std::size_t flows,
                                 std::size_t tasks) {
    tables_->setText(QStringLiteral("Table schemas (%1)").arg(tables));
    scripts_->setText(QStringLiteral("Scripts (%1)").arg(scripts));
    flows_->setText(QStringLiteral("Flow names (%1)").arg(flows));
    canvas_->setText(QStringLiteral("Canvas (%1 tasks)").arg(tasks));
    const bool own = mode != AppMode::ACL_Analytics;
    // The ACL project's layouts and scripts come as one part.
    if (!own) tables_->setText(QStringLiteral("ACL tables and scripts"));
    // Hiding a toggle does not untick it, so `parts` still reports scripts and flows as chosen in
    // ACL mode if they were ticked.
    scripts_->setVisible(own);
    flows_->setVisible(own);
    sql_->setVisible(own);
}

// Only the Stop button depends on waiting; the response buttons follow the text alone.
void ChatbotComposer::setWaiting(bool waiting) { stop_->setVisible(waiting); }

PromptContextParts ChatbotComposer::parts() const {
    PromptContextParts parts;
    parts.tables = tables_->isChecked();
    parts.scripts = scripts_->isChecked();
    parts.flows = flows_->isChecked();
    parts.currentFlow = canvas_->isChecked();
    parts.rules = rules_->isChecked();
    return parts;
}

// Clearing the field triggers `textChanged`, which disables the response buttons. The chip is left
// as it is.
void ChatbotComposer::taken() { field_->clear(); }

// Discussion is also the fallback for a value outside the listed types, so the result is not null.
QPushButton* ChatbotComposer::button(AIResponseType type) const {
    switch (type) {
        case AIResponseType::sql: return sql_;
        case AIResponseType::flow: return flow_;
        case AIResponseType::discussion: break;
    }
    return discussion_;
}

// Takes an object name set in the constructor, such as "contextCanvas", and returns null if no
// checkbox has it.
QCheckBox* ChatbotComposer::partToggle(const char* name) const { return findChild<QCheckBox*>(QString::fromLatin1(name)); }

// Applies the same trimming rule as sending, so a field holding only spaces or line breaks keeps
// the buttons disabled.
void ChatbotComposer::textChanged() {
    const bool hasText = !field_->toPlainText().trimmed().isEmpty();
    for (QPushButton* button : {discussion_, sql_, flow_}) button->setEnabled(hasText);
}

}  // namespace fernhollow::ui
