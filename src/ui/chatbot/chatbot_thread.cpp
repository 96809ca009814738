/*
 * Draws the assistant panel's top bar and message list as Qt widgets. Each call of show drops the
 * old rows and builds new ones from the conversation it is given, so a changed message appears
 * only after another call. The thread itself remembers just how many messages it last showed,
 * which decides whether to scroll to the end. A row may also carry an SQL block or a flow card,
 * whose buttons call back through the functions handed to the constructor. Wrapped text changes
 * height with width, so the list's minimum height is worked out again after each rebuild and each
 * resize.
 */
#include "ui/chatbot/chatbot_thread.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/shell/busy_spinner.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace chatbot_thread_detail {

// Looks the colour up at the moment of the call; a style sheet built from it keeps that colour
// until it is built again.
QString roleCss(ColorRole role) { return Theme::css(Theme::instance().color(role)); }

// The icon is painted once in onPrimary, to stand out on the header's primary fill. The object
// name is set for lookup from outside and has no style rule here.
QToolButton* headerButton(const QString& icon, const QString& tip, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setIcon(IconFont::icon(icon, Theme::instance().color(ColorRole::onPrimary), 22));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Plain text is forced because a QLabel otherwise guesses the format, and a message holding
// something like <b> would be rendered as markup instead of shown as typed.
QLabel* wrapped(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A fixed 32 pixel square with a 16 pixel radius comes out as a circle. Only ColorRole::primary is
// looked up in the theme; another role, such as the tertiary passed for the assistant, gets the
// one fixed green.
QLabel* avatar(const QString& icon, ColorRole role, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(32, 32);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(IconFont::pixmap(icon, Theme::instance().color(ColorRole::onPrimary), 20));
    label->setStyleSheet(QStringLiteral("background: %1; border-radius: 16px;")
                             .arg(role == ColorRole::primary ? roleCss(role) : QStringLiteral("#FF2E7D32")));
    return label;
}

}  // namespace chatbot_thread_detail

ChatbotHeader::ChatbotHeader(QWidget* parent) : QFrame(parent) {
    using namespace chatbot_thread_detail;
    // The style sheet below selects by this name, so the two must change together. Selecting by
    // name also keeps the fill off child widgets that are frames themselves.
    setObjectName(QStringLiteral("chatbotHeader"));
    setFixedHeight(60);
    setStyleSheet(QStringLiteral("#chatbotHeader { background: %1; } #chatbotHeader QLabel { color: %2; }")
                      .arg(roleCss(ColorRole::primary), roleCss(ColorRole::onPrimary)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 8, 6);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("AI Assistant (Beta)"), this);
    QFont bold = Theme::font(TextStyle::titleMedium);
    bold.setBold(true);
    title->setFont(bold);
    titles->addWidget(title);
    project_ = new QLabel(this);
    project_->setObjectName(QStringLiteral("chatbotProjectChip"));
    project_->setFont(Theme::font(TextStyle::bodySmall));
    project_->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 8px; padding: 0 6px;")
                                .arg(roleCss(ColorRole::onPrimary)));
    // Stays hidden until setProjectName is given a name, so no empty outlined chip shows before a
    // project is known.
    project_->hide();
    titles->addWidget(project_, 0, Qt::AlignLeft);
    // The titles take all the spare width, which pushes the three buttons to the right edge.
    row->addLayout(titles, 1);
    help_ = headerButton(QStringLiteral("help_outline"), QStringLiteral("AI Assistant Help"), QStringLiteral("chatbotHelpButton"), this);
    clear_ = headerButton(QStringLiteral("delete_sweep"), QStringLiteral("Clear chat"), QStringLiteral("chatbotClearButton"), this);
    close_ = headerButton(QStringLiteral("close"), QStringLiteral("Close assistant"), QStringLiteral("chatbotCloseButton"), this);
    for (QToolButton* button : {help_, clear_, close_}) row->addWidget(button);
}

void ChatbotHeader::setProjectName(const std::optional<std::string>& name) {
    // Only a missing name hides the chip; a name that is present but empty still shows it.
    project_->setVisible(name.has_value());
    project_->setText(name ? qs(*name) : QString());
}

// Builds the empty state and the scroll area in the same column, both with stretch 1. Neither is
// hidden here, so show must be called once before the widget is displayed to pick one of them.
ChatbotThread::ChatbotThread(MessageActions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("chatbotThread"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    empty_ = new QWidget(this);
    empty_->setObjectName(QStringLiteral("chatbotEmptyState"));
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->addStretch(1);
    auto* icon = new QLabel(empty_);
    icon->setPixmap(IconFont::pixmap(QStringLiteral("chat_bubble_outline"), Theme::instance().color(ColorRole::outline), 64));
    icon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(icon);
    auto* start = new QLabel(QStringLiteral("Start a conversation"), empty_);
    start->setFont(Theme::font(TextStyle::titleMedium));
    auto* ask = new QLabel(QStringLiteral("Ask me anything about your data analytics project"), empty_);
    auto* note = new QLabel(QStringLiteral("Note: AI is designed to accelerate analytics workflows, not replace professional "
                                           "judgment. Users remain responsible for review, validation, and sign-off."),
                            empty_);
    note->setWordWrap(true);
    note->setFont(Theme::font(TextStyle::bodySmall));
    for (QLabel* label : {start, ask, note}) {
        label->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(label);
    }
    emptyColumn->addStretch(1);
    column->addWidget(empty_, 1);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("chatbotThreadScroll"));
    // The list follows the viewport's width, and with the sideways bar off a long text has to wrap
    // instead of scrolling. The height this needs is set in fitList.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_ = new QWidget(scroll_);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(12, 12, 12, 12);
    listLayout_->setSpacing(12);
    scroll_->setWidget(list_);
    column->addWidget(scroll_, 1);

    footer_ = new QLabel(this);
    footer_->setObjectName(QStringLiteral("chatbotContextFooter"));
    footer_->setContentsMargins(12, 4, 12, 4);
    footer_->setFont(Theme::font(TextStyle::bodySmall));
    column->addWidget(footer_);
}

// Durations are cut, not rounded: 59 seconds give "Just now", 119 seconds "1m ago", and 23 hours
// 59 minutes "23h ago". A timestamp later than now has a negative age and also gives "Just now".
// Bubbles call this while they are built, so a shown age stands still until the next rebuild.
std::string ChatbotThread::formatAge(const ChatLocalDateTime& timestamp, const ChatLocalDateTime& now) {
    using namespace std::chrono;
    const auto age = now - timestamp;
    if (age < minutes(1)) return "Just now";
    if (age < minutes(60)) return std::to_string(duration_cast<minutes>(age).count()) + "m ago";
    if (age < hours(24)) return std::to_string(duration_cast<hours>(age).count()) + "h ago";
    // Rounding down to midnight splits the timestamp into a date and a time of day. For 5 March,
    // 09:07 the result is "5/3 9:07": only the minute is padded, and the year is left out.
    const auto day = floor<days>(timestamp);
    const year_month_day date{day};
    const hh_mm_ss clock{duration_cast<minutes>(timestamp - day)};
    const long minute = clock.minutes().count();
    return std::to_string(static_cast<unsigned>(date.day())) + "/" + std::to_string(static_cast<unsigned>(date.month())) +
           " " + std::to_string(clock.hours().count()) + ":" + (minute < 10 ? "0" : "") + std::to_string(minute);
}

void ChatbotThread::show(const ChatConversation& conversation, bool loading, long long requestTokens) {
    using namespace chatbot_thread_detail;
    const auto& messages = conversation.messages();
    // The two conditions are exact opposites, so one of the two areas is visible at a time. A
    // request under way counts as content, which lets the "Thinking..." row show even with no
    // messages.
    empty_->setVisible(messages.empty() && !loading);
    scroll_->setVisible(!messages.empty() || loading);
    // takeAt hands over the layout item, which must be deleted here, while the widget belongs to
    // list_ and is deleted separately. deleteLater waits for the event loop, so a rebuild reached
    // from a row's own signal does not destroy the sender in the middle of its call. The trailing
    // stretch has no widget and is removed too, then added again below.
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    for (const ChatMessage& message : messages) listLayout_->addWidget(bubble(message, list_));
    if (loading) {
        auto* row = new QWidget(list_);
        row->setObjectName(QStringLiteral("chatbotThinking"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(avatar(QStringLiteral("smart_toy"), ColorRole::tertiary, row), 0, Qt::AlignTop);
        auto* box = new QFrame(row);
        box->setStyleSheet(QStringLiteral("QFrame { background: %1; border-radius: 12px; }").arg(roleCss(ColorRole::surfaceVariant)));
        auto* inBox = new QHBoxLayout(box);
        auto* spinner = new BusySpinner(18, box);
        inBox->addWidget(spinner);
        inBox->addWidget(new QLabel(QStringLiteral("Thinking..."), box));
        line->addWidget(box);
        line->addStretch(1);
        listLayout_->addWidget(row);
    }
    // Takes up the spare height, so a short conversation stays at the top instead of being spread
    // over the viewport.
    listLayout_->addStretch(1);
    footer_->setVisible(!messages.empty());
    // The weight of the last request is preferred when there is one; at zero, as after the chat is
    // cleared, the conversation's own estimate is used. Reaching the limit exactly is not over it:
    // 8000 of 8000 stays plain, 8001 of 8000 turns to the error colour.
    const long long estimate = requestTokens > 0 ? requestTokens : conversation.estimatedTokenCount();
    const int limit = conversation.settings().maxContextTokens;
    const bool over = estimate > limit;
    footer_->setText(QStringLiteral("Context: %1/%2 tokens").arg(estimate).arg(limit) +
                     (over ? QStringLiteral(" (over the limit)") : QString()));
    footer_->setStyleSheet(over ? QStringLiteral("color: %1;").arg(roleCss(ColorRole::error)) : QString());
    // Fitted now for the current width and once more from the event loop, because the viewport may
    // get its final width only after the pending layout has run.
    fitList();
    QTimer::singleShot(0, this, [this] { fitList(); });
    // Scrolls only when the number of messages has changed, so a redraw with the same messages
    // leaves the reader's position alone. The jump is deferred because the bar's maximum does not
    // cover the new rows until they are laid out.
    if (messages.size() != shownCount_) {
        shownCount_ = messages.size();
        QTimer::singleShot(0, scroll_, [scroll = scroll_] { scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum()); });
    }
}

// A narrower panel wraps texts over more lines, so the minimum height kept from the old width
// would be too small.
void ChatbotThread::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitList();
}

// Does nothing while the viewport has no width, or while no row's height depends on its width. The
// total includes the layout's margins, so it can be used as the list's minimum as it is.
void ChatbotThread::fitList() {
    const int width = scroll_->viewport()->width();
    if (width > 0 && listLayout_->hasHeightForWidth()) list_->setMinimumHeight(listLayout_->totalHeightForWidth(width));
}

// Builds one row: the message's text, then its SQL, then its flow, each only if present. The role
// picks the side, the colours and the avatar, while isError changes only the border and the object
// name.
QWidget* ChatbotThread::bubble(const ChatMessage& message, QWidget* parent) const {
    using namespace chatbot_thread_detail;
    const bool user = message.role == ChatMessageRole::user;
    auto* row = new QWidget(parent);
    row->setObjectName(user ? QStringLiteral("chatbotUserMessage") : QStringLiteral("chatbotAssistantMessage"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout;
    const QString age = qs(formatAge(message.timestamp, localNow()));
    auto* box = new QFrame(row);
    box->setObjectName(message.isError ? QStringLiteral("chatbotErrorBubble") : QStringLiteral("chatbotBubble"));
    const QString fill = roleCss(user ? ColorRole::primary : ColorRole::surfaceVariant);
    const QString text = roleCss(user ? ColorRole::onPrimary : ColorRole::onSurfaceVariant);
    const QString border = message.isError ? QStringLiteral("2px solid %1").arg(roleCss(ColorRole::error)) : QStringLiteral("none");
    // The name is part of the selector because QLabel is itself a QFrame: a plain QFrame rule
    // would draw the fill and border around each label in the bubble as well.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; border: %3; } QFrame#%1 QLabel { color: %4; }")
                           .arg(box->objectName(), fill, border, text));
    auto* inBox = new QVBoxLayout(box);
    inBox->setContentsMargins(12, 8, 12, 8);
    if (!message.content.empty()) {
        auto* content = wrapped(qs(message.content), box);
        content->setObjectName(QStringLiteral("chatbotMessageText"));
        inBox->addWidget(content);
    }
    if (message.sqlCode && !message.sqlCode->empty()) {
        auto* sql = wrapped(qs(*message.sqlCode), box);
        sql->setObjectName(QStringLiteral("chatbotMessageSql"));
        sql->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
        inBox->addWidget(sql);
        auto* open = new QPushButton(QStringLiteral("Create SQL Script..."), box);
        open->setObjectName(QStringLiteral("chatbotOpenSqlButton"));
        // The click handler keeps its own copies of the code and the callback, as the message is
        // only borrowed for this call and may be replaced while the button still exists.
        const std::string code = *message.sqlCode;
        connect(open, &QPushButton::clicked, box, [openSql = actions_.openSql, code] {
            if (openSql) openSql(code);
        });
        inBox->addWidget(open, 0, Qt::AlignLeft);
    }
    if (message.qxjFlow) inBox->addWidget(attachment(*message.qxjFlow, box));
    if (user) {
        column->addWidget(box);
        auto* when = new QLabel(age, row);
        when->setFont(Theme::font(TextStyle::bodySmall));
        column->addWidget(when, 0, Qt::AlignRight);
        // The bubble takes at most about 70% of the row; a wrapped text needs the width given.
        line->addStretch(3);
        line->addLayout(column, 7);
        line->addWidget(avatar(QStringLiteral("person"), ColorRole::primary, row), 0, Qt::AlignTop);
    } else {
        auto* label = new QLabel(QStringLiteral("Assistant  \u00B7  ") + age, row);
        label->setFont(Theme::font(TextStyle::bodySmall));
        column->addWidget(label);
        column->addWidget(box);
        line->addWidget(avatar(QStringLiteral("smart_toy"), ColorRole::tertiary, row), 0, Qt::AlignTop);
        // The mirror image of the user's row: the same 7 to 3 split, with the spare space on the
        // right.
        line->addLayout(column, 7);
        line->addStretch(3);
    }
    return row;
}

// Previews a flow before it is loaded. Fields that are missing or of the wrong type get a fallback
// text instead of failing, and the button passes on the whole flow, not just the tasks listed.
QWidget* ChatbotThread::attachment(const nlohmann::ordered_json& flow, QWidget* parent) const {
    using namespace chatbot_thread_detail;
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("chatbotFlowAttachment"));
    card->setStyleSheet(QStringLiteral("QFrame#chatbotFlowAttachment { background: %1; border: 1px solid %2; border-radius: 8px; }")
                            .arg(roleCss(ColorRole::surface), roleCss(ColorRole::outlineVariant)));
    auto* column = new QVBoxLayout(card);
    auto* heading = new QHBoxLayout;
    auto* tree = new QLabel(card);
    tree->setPixmap(IconFont::pixmap(QStringLiteral("account_tree"), Theme::instance().color(ColorRole::primary), 18));
    heading->addWidget(tree);
    heading->addWidget(new QLabel(QStringLiteral("QXJ Flow to be loaded"), card), 1);
    column->addLayout(heading);
    // The tests must come before the access, since operator[] on a const JSON object requires the
    // key to exist. An empty string counts as present, so the caller's fallback is not used for
    // it.
    const auto text = [](const nlohmann::ordered_json& object, const char* key) -> std::optional<std::string> {
        if (object.is_object() && object.contains(key) && object[key].is_string()) return object[key].get<std::string>();
        return std::nullopt;
    };
    auto* name = new QLabel(qs(text(flow, "workflowName").value_or("Untitled Workflow")), card);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    column->addWidget(name);
    // Anything but an array counts as no tasks, which gives "0 task(s)" and no list.
    const auto tasks = flow.contains("tasks") && flow["tasks"].is_array() ? flow["tasks"] : nlohmann::ordered_json::array();
    column->addWidget(new QLabel(QStringLiteral("%1 task(s)").arg(tasks.size()), card));
    if (!tasks.empty()) {
        column->addWidget(new QLabel(QStringLiteral("Tasks:"), card));
        // Lists three tasks at most; with five, three entries are followed by "... and 2 more".
        for (std::size_t i = 0; i < tasks.size() && i < 3; ++i) {
            auto* entry = new QLabel(qs(text(tasks[i], "name").value_or("Unknown") + " (" + text(tasks[i], "type").value_or("Unknown") + ")"), card);
            entry->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
            column->addWidget(entry);
        }
        if (tasks.size() > 3) {
            auto* more = new QLabel(QStringLiteral("... and %1 more").arg(tasks.size() - 3), card);
            QFont italic = more->font();
            italic.setItalic(true);
            more->setFont(italic);
            column->addWidget(more);
        }
    }
    auto* load = new QPushButton(QStringLiteral("Load Flow"), card);
    load->setObjectName(QStringLiteral("chatbotLoadFlowButton"));
    load->setIcon(IconFont::icon(QStringLiteral("download"), Theme::instance().color(ColorRole::primary), 18));
    // The flow is copied into the handler, so the button works without the message it came from.
    connect(load, &QPushButton::clicked, card, [loadFlow = actions_.loadFlow, flow] {
        if (loadFlow) loadFlow(flow);
    });
    column->addWidget(load);
    return card;
}

}  // namespace fernhollow::ui
