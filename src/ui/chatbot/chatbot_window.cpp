/*
 * Runs the assistant panel: it holds the conversation, sends what the user types and shows what
 * comes back. A message passes through send, which checks the settings and has the database worker
 * build the context, then sendPrompt, which records it and starts the request, then receive, which
 * adds the reply or the error. The conversation is replaced by a new value at each change, and
 * redraw must follow, because the thread widget keeps no link to it. A count of open requests
 * drives the waiting state. Callbacks from the worker and the runner hold a QPointer, so a result
 * that arrives after the panel is gone is dropped.
 */
#include "ui/chatbot/chatbot_window.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/chatbot/ai_service.h"
#include "core/chatbot/message_parser.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/models/app_settings.h"
#include "ui/chatbot/ai_request_runner.h"
#include "ui/chatbot/chatbot_composer.h"
#include "ui/chatbot/chatbot_thread.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace chatbot_window_detail {

const char* const kTurnOn = "Turn on the AI assistant in Tools \u2192 AI Settings to send messages.";

// There is no default case, so a compiler that checks enum switches can point out a provider added
// later. Until it gets a case, it is labelled OpenAI by the last return.
std::string providerLabel(AIProvider provider) {
    switch (provider) {
        case AIProvider::gemini: return "Google Gemini";
        case AIProvider::ollama: return "Ollama";
        case AIProvider::openai: break;
    }
    return "OpenAI";
}

}  // namespace chatbot_window_detail

// The first conversation takes its settings from services_, so that member has to be declared
// before conversation_. The settings and project services are called without a test and must be
// set; loadFlow, close, openHelp and createScript may be left empty.
ChatbotWindow::ChatbotWindow(DatabaseWorker& worker, ChatbotServices services, QWidget* parent)
    : QFrame(parent),
      worker_(worker),
      services_(std::move(services)),
      conversation_(ChatConversation::startNew(newId("conv_"), services_.settings().toChatSettings())) {
    setObjectName(QStringLiteral("chatbotWindow"));
    setFrameShape(QFrame::NoFrame);
    setProperty("panel", QStringLiteral("surface"));
    setAttribute(Qt::WA_StyledBackground);
    setMinimumWidth(kMinimumWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new ChatbotHeader(this);
    column->addWidget(header_);
    thread_ = new ChatbotThread({[this](const nlohmann::ordered_json& flow) {
                                     if (!services_.loadFlow) return;
                                     // A missing, non-text or empty name falls back to the same
                                     // "Untitled Workflow" in the success message.
                                     const std::string name =
                                         flow.contains("workflowName") && flow["workflowName"].is_string() &&
                                                 !flow["workflowName"].get<std::string>().empty()
                                             ? flow["workflowName"].get<std::string>()
                                             : "Untitled Workflow";
                                     // Loading reports back through a callback that may run after
                                     // the panel is destroyed, hence the guarded pointer and the
                                     // copied name. A false result shows nothing here.
                                     QPointer<ChatbotWindow> self(this);
                                     services_.loadFlow(flow, [self, name](bool loaded) {
                                         if (self && loaded)
                                             MessageBar::show(self->window(), qs("Workflow \"" + name + "\" loaded successfully"),
                                                              MessageBar::Kind::success, 3000);
                                     });
                                 },
                                 [this](const std::string& sql) { showSqlCodeDialog(sql); }},
                                this);
    column->addWidget(thread_, 1);
    composer_ = new ChatbotComposer([this](const QString& text, AIResponseType type) { send(text, type); }, this);
    column->addWidget(composer_);
    runner_ = new AiRequestRunner(this);
    connect(header_->clearButton(), &QAbstractButton::clicked, this, &ChatbotWindow::clearChat);
    connect(header_->closeButton(), &QAbstractButton::clicked, this, [this] {
        if (services_.close) services_.close();
    });
    connect(header_->helpButton(), &QAbstractButton::clicked, this, [this] {
        if (services_.openHelp) services_.openHelp();
    });
    connect(composer_, &ChatbotComposer::stopRequested, this, &ChatbotWindow::stopRequests);
    connect(composer_, &ChatbotComposer::selectionCleared, this, [this] { setSelection(std::nullopt); });
    // Both need the header, thread and composer to exist, so they come last. The first redraw also
    // chooses between the thread's empty state and its list.
    refreshProject();
    redraw();
}

ChatbotWindow::~ChatbotWindow() = default;

std::string ChatbotWindow::newId(const char* prefix) {
    return prefix + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count());
}

// Takes a new snapshot on each call; nothing here watches the project, so the labels are as fresh
// as the last call. Sending calls it too, which brings the toggles' counts up to date.
void ChatbotWindow::refreshProject() {
    const ChatProjectSnapshot project = services_.project();
    header_->setProjectName(project.projectName);
    composer_->setProject(project.inputs.mode, project.inputs.tableNames.size(), project.inputs.scriptNames.size(),
                          project.flowCount, project.tasks.size());
}

void ChatbotWindow::setSelection(const std::optional<SqlAiSelectionContext>& selection) {
    // Must be read before selection_ is overwritten. Focus moves to the text field only when a
    // selection appears where there was none, so replacing one selection with another does not
    // pull the focus away.
    const bool arrived = selection && !selection_;
    selection_ = selection;
    composer_->setSelectionLabel(selection ? std::optional<QString>(qs(selection->displayLabel())) : std::nullopt);
    if (arrived) QTimer::singleShot(0, composer_->field(), [field = composer_->field()] { field->setFocus(); });
}

// Kind 0 shows as an error and any other value as a warning. The signal repeats the text for
// listeners.
void ChatbotWindow::refuse(const QString& why, int kind) {
    MessageBar::show(window(), why, kind == 0 ? MessageBar::Kind::error : MessageBar::Kind::warning, 4000);
    emit sendRefused(why);
}

// Blank text is ignored without a message. A refusal returns before the composer is told that its
// text was taken, so the user can correct the settings and send the same text again.
void ChatbotWindow::send(const QString& typed, AIResponseType type) {
    using namespace chatbot_window_detail;
    const QString text = typed.trimmed();
    if (text.isEmpty()) return;
    const AppSettings& settings = services_.settings();
    if (!settings.aiEnabled) return refuse(QString::fromUtf8(kTurnOn), 2);
    if (!settings.isActiveAiProviderConfigured()) {
        return refuse(qs("Enter the " + providerLabel(settings.aiProvider) +
                         " settings (key and model) in Tools \u2192 AI Settings before sending."),
                      2);
    }
    refreshProject();
    // The snapshot is shared by the worker's job and the callback after it, so the context and the
    // prompt describe the same project even if another is opened meanwhile. The selection and the
    // toggles are also read now, before the work leaves the user interface.
    auto project = std::make_shared<ChatProjectSnapshot>(services_.project());
    project->inputs.selection = selection_;
    const PromptContextParts parts = composer_->parts();
    QPointer<ChatbotWindow> self(this);
    worker_.post<std::string>(
        [project, parts, type](DuckDbManager& manager) {
            const PromptContextInputs inputs = project->bound();
            if (!inputs.projectDbPath) return PromptContextBuilder::build(inputs, parts, type, nullptr);
            // The variable is not read again, but it must stay in scope until the context is
            // built, so that what it holds lasts that long.
            const auto held = manager.holdProject(*inputs.projectDbPath);
            return PromptContextBuilder::build(inputs, parts, type, &manager);
        },
        this, [self, text, type, project](std::string context) {
            if (self) self->sendPrompt(text, type, context, *project);
        },
        [self](const DatabaseError& error) {
            if (self) self->refuse(qs("Could not read the project for the assistant: " + error.message), 0);
        });
}

void ChatbotWindow::sendPrompt(const QString& typed, AIResponseType type, const std::string& context,
                               const ChatProjectSnapshot& project) {
    const std::string text = typed.toStdString();
    const AppMode mode = project.inputs.mode;
    const std::string instruction = ChatPrompt::instruction(type, mode, project.inputs.selection.has_value());
    const std::string prompt = ChatPrompt::wrap(text, instruction, context);
    const ChatSettings chat = services_.settings().toChatSettings();
    // The size check comes before any state changes. A prompt that is too long is refused with the
    // text, the selection and the conversation as they were.
    if (const auto problem = ChatPrompt::sizeProblem(prompt, chat)) return refuse(qs(*problem), 0);

    // What was said before this message: the message itself goes once, as the wrapped prompt.
    const std::vector<ChatMessage> history = conversation_.messages();
    ChatMessage message;
    message.id = newId("msg_");
    // The bubble shows this shorter text, while the wrapped prompt with its context goes only to
    // the request.
    message.content = ChatPrompt::displayText(text, project.inputs.selection, type);
    message.role = ChatMessageRole::user;
    message.timestamp = localNow();
    // The current settings are put on the conversation as well, because the footer reads its token
    // limit from there. Both calls return a new conversation, so the result has to be assigned.
    conversation_ = conversation_.copyWith(std::nullopt, chat).addMessage(std::move(message));
    composer_->taken();
    // A selection goes with one message only. The code below does not need it, and the project
    // snapshot has its own copy.
    setSelection(std::nullopt);
    // The count and the token estimate are both set before redraw, which reads them. The estimate
    // is made from the same history, prompt, settings and summary that are then sent.
    ++loading_;
    const std::string summary = ChatPrompt::projectSummary(project.projectName, project.inputs.tableNames.size(),
                                                           project.inputs.scriptNames.size(), project.tasks.size());
    lastRequestTokens_ = AIService::requestTokenEstimate(history, prompt, chat, summary);
    redraw();
    QPointer<ChatbotWindow> self(this);
    // The mode is the one the question was asked in, so the reply is handled by it even if the
    // project has changed since.
    runner_->send(history, prompt, chat, summary, [self, mode](AiReplyOutcome outcome) {
        if (self) self->receive(outcome.reply, outcome.error, mode);
    });
}

void ChatbotWindow::receive(const std::optional<std::string>& reply, const std::string& error, AppMode mode) {
    // A count, not a flag: with two requests open, the first reply takes it from 2 to 1 and the
    // waiting state stays on.
    loading_ = std::max(0, loading_ - 1);
    ChatMessage message;
    message.id = newId("msg_");
    message.role = ChatMessageRole::assistant;
    message.timestamp = localNow();
    std::optional<std::string> sql;
    if (reply) {
        const ParsedMessage parsed = MessageParser::parseMessage(*reply);
        message.content = parsed.text;
        // The flow is attached only if the parser found it valid. SQL is attached in every mode,
        // but the local copy that opens the dialog by itself is set only outside ACL mode; there
        // the bubble's button is the way to it.
        if (parsed.hasValidFlow) message.qxjFlow = parsed.flow;
        message.sqlCode = parsed.sql;
        if (parsed.hasSql && mode != AppMode::ACL_Analytics) sql = parsed.sql;
    } else {
        message.content = "Sorry, I encountered an error: Exception: " + error +
                          "\n\nPlease check your API key in settings and try again.";
        message.isError = true;
    }
    conversation_ = conversation_.addMessage(std::move(message));
    redraw();
    // Comes after redraw, so the reply is already in the list behind the dialog. The dialog does
    // not block, and replyHandled is emitted while it is still open.
    if (sql && services_.createScript) showSqlCodeDialog(*sql);
    emit replyHandled();
}

// Leaves loading_ alone: the count goes down only in receive.
void ChatbotWindow::stopRequests() { runner_->cancel(); }

void ChatbotWindow::clearChat() {
    conversation_ = conversation_.clearMessages();
    // Zero makes the footer fall back on the conversation's own estimate. The loading count is
    // kept, as open requests are still counted down in receive.
    lastRequestTokens_ = 0;
    redraw();
}

void ChatbotWindow::redraw() {
    thread_->show(conversation_, loading_ > 0, lastRequestTokens_);
    composer_->setWaiting(loading_ > 0);
}

// Opens without blocking and deletes itself on closing, so the button handlers keep their own
// copies of the SQL. Without a createScript service it only shows and copies the code: the
// question and the create button are left out, and "Cancel" reads "Close".
void ChatbotWindow::showSqlCodeDialog(const std::string& sql) {
    auto* dialog = new QDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = beginDialog(dialog, QStringLiteral("sqlCodeDialog"), QStringLiteral("SQL Code Generated"), 560);
    const bool canCreate = static_cast<bool>(services_.createScript);
    if (canCreate) {
        auto* ask = new QLabel(QStringLiteral("SQL code has been generated. Would you like to create a new SQL script with this code?"), dialog);
        ask->setWordWrap(true);
        column->addWidget(ask);
    }
    auto* code = new QPlainTextEdit(qs(sql), dialog);
    code->setObjectName(QStringLiteral("sqlCodeText"));
    code->setReadOnly(true);
    code->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    // Ten text lines plus 12 pixels for the frame and margins; a line spacing of 16 gives 172.
    // Longer code scrolls.
    code->setFixedHeight(QFontMetrics(code->font()).lineSpacing() * 10 + 12);
    column->addWidget(code);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(canCreate ? QStringLiteral("Cancel") : QStringLiteral("Close"), dialog);
    close->setObjectName(QStringLiteral("sqlCodeClose"));
    auto* copy = new QPushButton(QStringLiteral("Copy to clipboard"), dialog);
    copy->setObjectName(QStringLiteral("sqlCodeCopy"));
    buttons->addWidget(close);
    buttons->addWidget(copy);
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    // Copying leaves the dialog open, so the user can still create a script afterwards.
    connect(copy, &QPushButton::clicked, dialog, [this, sql] {
        QApplication::clipboard()->setText(qs(sql));
        MessageBar::show(window(), QStringLiteral("SQL copied to clipboard"), MessageBar::Kind::success, 4000);
    });
    if (canCreate) {
        auto* create = new QPushButton(QStringLiteral("Create SQL Script"), dialog);
        create->setObjectName(QStringLiteral("sqlCodeCreateScript"));
        create->setDefault(true);
        buttons->addWidget(create);
        connect(create, &QPushButton::clicked, dialog, [this, dialog, sql] {
            // The dialog closes first, so anything the service opens does not end up behind a
            // modal window. Deletion waits for the event loop, which keeps this handler and its
            // copy of the SQL alive for the next call.
            dialog->accept();
            services_.createScript(sql);
        });
    }
    column->addLayout(buttons);
    dialog->open();
}

}  // namespace fernhollow::ui
