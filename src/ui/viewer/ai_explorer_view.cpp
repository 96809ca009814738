/*
 * Turns a question in plain words into a SELECT through an AI service, previews its rows and lets
 * the user edit, rerun or save the result. A question passes from submitQuery through a read of
 * the project's context and the AI call to receiveReply and then runPreview, where hand-edited SQL
 * joins the same path. Both slow stages answer through callbacks, and request_ tells a current
 * answer from one that was cancelled or replaced. Code that changes the shared state (SQL, rows,
 * error, waiting and running flags) calls refresh afterwards, which derives the widgets' texts and
 * states from it.
 */
#include "ui/viewer/ai_explorer_view.h"
#include "ui/shell/qt_text.h"

#include <chrono>

#include <QDateTime>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/chatbot/message_parser.h"
#include "core/chatbot/prompt_context.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/models/app_settings.h"
#include "core/project_items/sql_script_store.h"
#include "core/shell/main_page_state.h"
#include "core/sql_executor/interpreter_policy.h"
#include "core/table_viewer/ai_explorer_sql.h"
#include "core/utils/config_text.h"
#include "ui/chatbot/ai_request_runner.h"
#include "ui/shell/busy_spinner.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/theme.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/sidebar_dialogs.h"
#include "ui/viewer/unified_table_viewer.h"

namespace fernhollow::ui {
namespace {

std::string trimmed(const QString& text) { return text.trimmed().toStdString(); }

// The values are page indexes of body_, so their order must match the order in which buildDataPane
// adds the pages. A page inserted in only one of the two places would make refresh show the wrong
// one.
enum Page { placeholderPage, runningPage, errorPage, resultPage };

QLabel* title(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::font(TextStyle::titleSmall));
    return label;
}

QString errorCss() { return QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::error))); }

// "Query failed: <error>\n\nSQL run: <preview, cut to 200 characters>"
std::string queryFailedText(const std::string& error, const std::string& preview) {
    // The limit is exclusive: a preview of 200 is shown whole, while one of 201 loses its last
    // char and gains "...".
    const std::string shown = preview.size() > 200 ? preview.substr(0, 200) + "..." : preview;
    return "Query failed: " + error + "\n\nSQL run: " + shown;
}

// Runs on the worker: DuckDB must read the text as one SELECT, and the gateway's policy must let it run.
void requireSingleSelect(DuckDbManager& db, const std::string& sql) {
    // The first problem found ends the check, so the outside access check only sees text that has
    // already passed as a single SELECT.
    if (const auto problem = AiExplorerSql::singleSelectProblem(db, sql)) throw std::runtime_error(*problem);
    if (const auto problem = AiExplorerSql::outsideAccessProblem(db, sql)) throw std::runtime_error(*problem);
}

}  // namespace

// The handler set below keeps references to the window and the sidebar, so both must live for as
// long as the command can be triggered.
AiExplorerView* AiExplorerView::install(MainWindow& window, SidebarController& sidebar) {
    auto* view = new AiExplorerView(window, &sidebar);
    window.setWorkspaceView(UiViewMode::AI_Explorer, view);
    // As any other switch of the workspace: refused while a run goes on, asks about unsaved work.
    window.actions().setHandler(ShellCommand::openAiExplorer, [&window, &sidebar] {
        sidebar.switchWorkspace("opening AI Explorer",
                                [&window] { window.pageState().setViewMode(UiViewMode::AI_Explorer); });
    });
    return view;
}

// Keeps either pane from taking nearly all the room, both for shares read from the settings and
// for shares about to be saved: 0.05 becomes 0.18 and 0.9 becomes 0.82.
double AiExplorerView::clampPaneFraction(double fraction) { return std::clamp(fraction, 0.18, 0.82); }

AiExplorerView::AiExplorerView(MainWindow& window, SidebarController* sidebar)
    : window_(window), sidebar_(sidebar) {
    runner_ = new AiRequestRunner(this);
    setObjectName(QStringLiteral("aiExplorerView"));
    setProperty("panel", QStringLiteral("surface"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    columns_ = new QSplitter(Qt::Horizontal, this);
    rightColumn_ = new QSplitter(Qt::Vertical, columns_);
    auto* data = new QWidget(columns_);
    auto* query = new QWidget(rightColumn_);
    auto* sql = new QWidget(rightColumn_);
    // A QSplitter takes in child widgets as they are constructed, so rightColumn_ is already in
    // the first place; inserting at 0 moves the data pane to its left.
    columns_->insertWidget(0, data);
    for (QSplitter* split : {columns_, rightColumn_}) {
        split->setHandleWidth(6);
        split->setChildrenCollapsible(false);
        // Handle 1 is the bar between the two panes; Qt keeps handle 0 hidden. Both panes must
        // already be in the splitter, or there would be no handle to watch.
        split->handle(1)->installEventFilter(this);
    }
    buildDataPane(data);
    buildQueryPane(query);
    buildSqlPane(sql);
    layout->addWidget(columns_);
    // The listener hears of page state changes in general, so shown_ is compared first and only
    // entering or leaving this view does work. Without that test, an unrelated change would reset
    // the splitters to the saved shares while the view is in use.
    listenerId_ = window_.pageState().addListener([this] {
        const bool shown = window_.pageState().viewMode() == UiViewMode::AI_Explorer;
        if (shown == shown_) return;
        shown_ = shown;
        if (!shown) return resetForLeaving();
        AppSettings settings;
        // Settings that can't be loaded are no reason to keep the view from opening: the
        // default-constructed values are used instead.
        try {
            settings = AppSettings::load();
        } catch (const std::exception&) {
        }
        const double dataShare = clampPaneFraction(settings.aiExplorerDataPaneFraction);
        const double queryShare = clampPaneFraction(settings.aiExplorerQueryPaneFraction);
        // QSplitter scales the sizes to the room it has, so only their ratio counts. A share of
        // 0.6 gives 6000 and 4000, which is about 600 and 400 in 1000 pixels.
        columns_->setSizes({static_cast<int>(dataShare * 10000), static_cast<int>((1 - dataShare) * 10000)});
        rightColumn_->setSizes({static_cast<int>(queryShare * 10000), static_cast<int>((1 - queryShare) * 10000)});
    });
    // Must follow the three build calls, because refresh touches widgets from each pane.
    refresh();
}

// The listener captured this, so it has to be gone before the view is.
AiExplorerView::~AiExplorerView() { window_.pageState().removeListener(listenerId_); }

void AiExplorerView::buildQueryPane(QWidget* pane) {
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(8, 0, 0, 8);
    layout->addWidget(title(QStringLiteral("AI query"), pane));
    prompt_ = new QPlainTextEdit(pane);
    prompt_->setObjectName(QStringLiteral("aiPrompt"));
    prompt_->setPlaceholderText(QStringLiteral("Describe the data you want (e.g. \"Show top 10 products by quantity\")"));
    prompt_->setToolTip(QStringLiteral("Kept in the header of a saved SQL script as the user query."));
    layout->addWidget(prompt_, 1);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    submit_ = new QPushButton(QStringLiteral("Submit query"), pane);
    submit_->setObjectName(QStringLiteral("aiSubmit"));
    actions->addWidget(submit_);
    layout->addLayout(actions);
    connect(submit_, &QPushButton::clicked, this, &AiExplorerView::submitQuery);
}

void AiExplorerView::buildSqlPane(QWidget* pane) {
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(8, 8, 0, 0);
    auto* header = new QHBoxLayout;
    sqlTitle_ = title(QString(), pane);
    sqlTitle_->setObjectName(QStringLiteral("aiSqlTitle"));
    rerun_ = new QPushButton(QStringLiteral("Rerun edited SQL"), pane);
    rerun_->setObjectName(QStringLiteral("aiRerun"));
    saveScript_ = new QPushButton(QStringLiteral("Save SQL as SQL script"), pane);
    saveScript_->setObjectName(QStringLiteral("aiSaveScript"));
    header->addWidget(sqlTitle_);
    header->addWidget(rerun_);
    header->addStretch(1);
    header->addWidget(saveScript_);
    layout->addLayout(header);
    sql_ = new QPlainTextEdit(pane);
    sql_->setObjectName(QStringLiteral("aiSqlEditor"));
    sql_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(sql_, 1);
    connect(rerun_, &QPushButton::clicked, this, &AiExplorerView::rerunEditedSql);
    connect(saveScript_, &QPushButton::clicked, this, &AiExplorerView::saveSqlAsScript);
    // Typing changes whether the text counts as edited, so the buttons are updated with it. Text
    // set by applySql is skipped: at that point the caller may still be changing the other fields,
    // and it calls refresh itself when done.
    connect(sql_, &QPlainTextEdit::textChanged, this, [this] {
        if (!filling_) refresh();
    });
}

void AiExplorerView::buildDataPane(QWidget* pane) {
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 8, 0);
    auto* header = new QHBoxLayout;
    header->addWidget(title(QStringLiteral("View data"), pane));
    auto* note = new QLabel(QStringLiteral("Showing first 200 rows"), pane);
    note->setFont(Theme::font(TextStyle::bodySmall));
    header->addWidget(note);
    header->addStretch(1);
    saveTable_ = new QPushButton(QStringLiteral("Save data as table"), pane);
    saveTable_->setObjectName(QStringLiteral("aiSaveTable"));
    header->addWidget(saveTable_);
    layout->addLayout(header);
    connect(saveTable_, &QPushButton::clicked, this, &AiExplorerView::saveDataAsTable);

    body_ = new QStackedWidget(pane);
    placeholder_ = new QLabel(body_);
    placeholder_->setObjectName(QStringLiteral("aiPlaceholder"));
    placeholder_->setWordWrap(true);
    placeholder_->setAlignment(Qt::AlignCenter);
    body_->addWidget(placeholder_);

    auto* running = new QWidget(body_);
    auto* runningLayout = new QVBoxLayout(running);
    runningLayout->addStretch(1);
    runningLayout->addWidget(new BusySpinner(36, running), 0, Qt::AlignHCenter);
    runningLabel_ = new QLabel(QStringLiteral("Running SQL..."), running);
    runningLabel_->setObjectName(QStringLiteral("aiRunningText"));
    runningLayout->addWidget(runningLabel_, 0, Qt::AlignHCenter);
    auto* cancel = new QPushButton(QStringLiteral("Cancel request"), running);
    cancel->setObjectName(QStringLiteral("aiCancel"));
    connect(cancel, &QPushButton::clicked, this, &AiExplorerView::cancelRequest);
    runningLayout->addWidget(cancel, 0, Qt::AlignHCenter);
    runningLayout->addStretch(1);
    body_->addWidget(running);

    auto* scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    errorLabel_ = new QLabel(scroll);
    errorLabel_->setObjectName(QStringLiteral("aiError"));
    errorLabel_->setWordWrap(true);
    errorLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    errorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLabel_->setStyleSheet(errorCss());
    scroll->setWidget(errorLabel_);
    body_->addWidget(scroll);

    // Starts empty; runPreview places a new viewer here for each result that has rows.
    resultPage_ = new QWidget(body_);
    new QVBoxLayout(resultPage_);
    resultPage_->layout()->setContentsMargins(0, 0, 0, 0);
    body_->addWidget(resultPage_);
    layout->addWidget(body_, 1);
}

// Installed on the two splitter handles, so a mouse release there marks the end of a drag, and the
// shares are saved once instead of at each move. The event is passed on, since the handle needs it
// to finish its own drag.
bool AiExplorerView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) persistFractions();
    return QWidget::eventFilter(watched, event);
}

// Loads the settings afresh and changes two fields, so the other settings keep their stored
// values. Sizes of 300 and 700 give a share of 0.3; a splitter with no size yet gives 0.5 instead
// of dividing by zero. A failed load or save is ignored and leaves the panes as the user placed
// them.
void AiExplorerView::persistFractions() {
    const auto share = [](QSplitter* split) {
        const QList<int> sizes = split->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        return total > 0 ? clampPaneFraction(static_cast<double>(sizes.value(0)) / total) : 0.5;
    };
    try {
        AppSettings settings = AppSettings::load();
        settings.aiExplorerDataPaneFraction = share(columns_);
        settings.aiExplorerQueryPaneFraction = share(rightColumn_);
        settings.save();
    } catch (const std::exception&) {
    }
}

// The editor's text comes before the SQL last applied. After the user empties the editor, the
// applied SQL still counts, so it can be saved as a script; nullopt means that neither holds
// anything.
std::optional<std::string> AiExplorerView::effectiveSql() const {
    const std::string text = trimmed(sql_->toPlainText());
    if (!text.empty()) return text;
    if (applied_ && !config_text::trim(*applied_).empty()) return config_text::trim(*applied_);
    return std::nullopt;
}

// Decides whether Rerun is offered and whether saving as a table is blocked. With "SELECT 1"
// applied, "SELECT 1" plus trailing spaces is not an edit and "SELECT 2" is. An empty editor never
// counts as edited, while SQL typed before anything was applied does.
bool AiExplorerView::isEdited() const {
    const std::string text = trimmed(sql_->toPlainText());
    return !filling_ && !text.empty() && text != config_text::trim(applied_.value_or(""));
}

// Makes the text the baseline that isEdited compares with; an empty text clears the baseline. It
// doesn't refresh, so callers do that after setting their own fields. It also drops noSqlReply_,
// so a caller that wants to mark the text as a reply without SQL must do so afterwards.
void AiExplorerView::applySql(const std::string& sql, bool fromUserRerun) {
    const std::string text = config_text::trim(sql);
    // setPlainText emits textChanged before it returns, so the flag must be up around it.
    filling_ = true;
    noSqlReply_.reset();
    applied_ = text.empty() ? std::nullopt : std::optional<std::string>(text);
    appliedFromUserRerun_ = !text.empty() && fromUserRerun;
    sql_->setPlainText(qs(text));
    sql_->moveCursor(QTextCursor::End);
    filling_ = false;
}

// Recomputes the widgets from the fields and changes none of those fields, so it can be called
// after any change of state. The order matters at one place: the title's visibility is read from
// the Rerun button, which must be set first.
void AiExplorerView::refresh() {
    const bool edited = isEdited();
    const auto effective = effectiveSql();
    rerun_->setVisible(edited && !running_);
    // The title and the Rerun button take turns in the header. isVisibleTo is used because
    // isVisible would be false for both whenever the view itself is hidden.
    sqlTitle_->setVisible(!rerun_->isVisibleTo(this));
    sqlTitle_->setText(appliedFromUserRerun_ ? QStringLiteral("Edit SQL as run") : QStringLiteral("SQL returned"));
    // A reply that held no SQL stands in the editor to be read or mended, not saved as a script.
    saveScript_->setEnabled(effective.has_value() && effective != noSqlReply_);
    sql_->setReadOnly(running_);
    // With no SQL to show, the error takes the place of the editor's hint, in the error colour. As
    // soon as there is SQL, the normal hint and colour return.
    const bool showError = error_ && !effective;
    sql_->setPlaceholderText(showError ? qs(*error_)
                                       : QStringLiteral("SQL will appear here after you submit a query. Edit as needed, "
                                                        "then use Rerun edited SQL."));
    QPalette palette = sql_->palette();
    palette.setColor(QPalette::PlaceholderText, showError ? Theme::instance().color(ColorRole::error)
                                                          : Theme::instance().color(ColorRole::onSurfaceVariant));
    sql_->setPalette(palette);
    // The table is saved from the SQL that was previewed: an edit must be run first.
    saveTable_->setEnabled(!rows_.empty() && previewed_ && !edited && !running_);
    saveTable_->setToolTip(edited && !rows_.empty()
                               ? QStringLiteral("Rerun the edited SQL first: the table is built from the SQL previewed.")
                               : QStringLiteral("Saves all records from the SQL query, not just the first 200 preview rows."));

    submit_->setEnabled(!running_ && !waiting_);
    // Work in progress goes before the rows and errors held from earlier. Waiting and running
    // share a page, and its label tells them apart.
    if (running_ || waiting_) {
        runningLabel_->setText(waiting_ ? QStringLiteral("Waiting for AI response...") : QStringLiteral("Running SQL..."));
        body_->setCurrentIndex(runningPage);
    } else if (rows_.empty() && !error_) {
        // Without an AI reply the SQL comes from the user: "no rows" only once a query ran.
        placeholder_->setText(previewed_ ? QStringLiteral("Query ran successfully but returned no rows. Check filters (e.g. "
                                                          "year in LIKE patterns vs your data), the table name, and how "
                                                          "Date is stored (string vs DATE).")
                                         : QStringLiteral("Results will appear here after you run a query."));
        body_->setCurrentIndex(placeholderPage);
    } else if (error_ && rows_.empty()) {
        errorLabel_->setText(qs(*error_));
        body_->setCurrentIndex(errorPage);
    } else {
        // Rows win over an error. Cancelling a rerun sets error_ while the rows of the preceding
        // preview are still held, so that preview comes back into view.
        body_->setCurrentIndex(resultPage);
    }
}

// The text isn't applied here: runPreview does that once the query has succeeded. After a failure
// it therefore still counts as an edit, and Rerun stays on offer.
void AiExplorerView::rerunEditedSql() {
    const std::string text = trimmed(sql_->toPlainText());
    if (text.empty()) return message(QStringLiteral("Enter SQL to run"), 2);
    if (!window_.pageState().projectDbPath()) return message(QStringLiteral("No Fernhollow project open"), 2);
    runPreview(text, true);
}

// The checks come before any field is changed, so a refused submit leaves the current SQL and its
// preview in place. After them the old result is cleared at once, and a cancelled or failed
// request shows its error instead of earlier rows.
void AiExplorerView::submitQuery() {
    const std::string prompt = trimmed(prompt_->toPlainText());
    if (prompt.empty()) return message(QStringLiteral("Enter a question or request first"), 2);
    const auto path = window_.pageState().projectDbPath();
    if (!path) return message(QStringLiteral("No Fernhollow project open"), 2);
    AppSettings settings;
    try {
        settings = AppSettings::load();
    } catch (const std::exception&) {
    }
    if (!settings.isActiveAiProviderConfigured())
        return message(QStringLiteral("Turn on the AI assistant and enter its engine's settings in Tools \u2192 AI Settings."), 2);
    // Taking a new number makes answers to earlier requests stale; their callbacks compare their
    // own number with request_ and return.
    const uint64_t request = ++request_;
    waiting_ = true;
    running_ = false;
    error_.reset();
    rows_.clear();
    previewed_.reset();
    applySql("", false);
    refresh();
    std::vector<std::string> tables;
    std::vector<std::pair<std::string, std::string>> scripts;
    // The names are copied into plain vectors here, so the job on the database worker needs
    // nothing from the sidebar. Without a sidebar both lists stay empty.
    if (sidebar_) {
        for (const SidebarItem& table : sidebar_->contents().tables) tables.push_back(table.name);
        for (const SidebarItem& script : sidebar_->contents().scripts) scripts.emplace_back(script.id, script.name);
    }
    const ChatSettings chat = settings.toChatSettings();
    QPointer<AiExplorerView> self(this);
    window_.databaseWorker().postRead<std::string>(
        [tables, scripts](DuckDbManager& manager) { return AiExplorerSql::contextBlock(manager, tables, scripts); },
        this,
        [self, request, prompt, chat](std::string context) {
            // The context may arrive after a cancel. Returning here means that the question is
            // then never sent to the AI.
            if (!self || request != self->request_) return;
            const std::string user = AiExplorerSql::userMessage(prompt, context);
            // The size is checked over the user message and the system prompt together, as both
            // are sent. A refusal goes through receiveReply like a failed call, which ends the
            // waiting state and signals previewFinished.
            if (const auto problem = ChatPrompt::sizeProblem(user + AiExplorerSql::systemPrompt(), chat))
                return self->receiveReply(request, std::nullopt, *problem);
            self->runner_->send({}, user, chat, AiExplorerSql::systemPrompt(), [self, request](AiReplyOutcome outcome) {
                if (self) self->receiveReply(request, outcome.reply, outcome.error);
            });
        },
        [self, request](const DatabaseError& error) {
            if (self) self->receiveReply(request, std::nullopt, error.message);
        });
}

// Takes the outcome of the AI stage, including failures that came before the call was made. A
// failure or a reply without SQL ends the request here; a reply with SQL goes on to runPreview,
// which takes a new request number of its own.
void AiExplorerView::receiveReply(uint64_t request, const std::optional<std::string>& reply, const std::string& error) {
    if (request != request_) return;
    waiting_ = false;
    if (!reply) {
        // The editor is emptied along with this, since refresh shows the error in its place only
        // when there is no SQL.
        error_ = "Error: " + error;
        applySql("", false);
        refresh();
        emit previewFinished();
        return;
    }
    const std::string content = AiExplorerSql::extractContentFromResponse(*reply);
    const ParsedMessage parsed = MessageParser::parseMessage(content);
    if (!parsed.hasSql) {
        error_ = "AI did not return valid SQL. Try rephrasing or check the response. (The SQL must stand inside "
                 "<sql>...</sql> or a ```sql fence.)";
        // The whole reply is put in the editor to be mended by hand. The mark on the next line
        // must come after this call, which resets it. Once the user changes the text it no longer
        // equals the mark, and saving it as a script becomes possible.
        applySql(content, false);
        noSqlReply_ = applied_;
        refresh();
        emit previewFinished();
        return;
    }
    runPreview(config_text::trim(*parsed.sql), false);
}

// Runs AI and hand-edited SQL alike; fromUserRerun decides what a failure leaves behind. SQL from
// the AI is put in the editor even when it is refused or fails, so the user can see and correct
// it. A user's own text is already there and isn't applied on failure, so it still counts as an
// edit.
void AiExplorerView::runPreview(const std::string& text, bool fromUserRerun) {
    const auto path = window_.pageState().projectDbPath();
    if (!path) return message(QStringLiteral("No Fernhollow project open"), 2);
    const uint64_t request = ++request_;
    running_ = true;
    error_.reset();
    // A check on the text that needs no database, so a plain refusal is answered without a job on
    // the worker. What passes is examined again there by DuckDB.
    if (!AiExplorerSql::isSelectOnly(text)) {
        if (!fromUserRerun) applySql(text, false);
        error_ = fromUserRerun ? "Only SELECT (or WITH \u2026 SELECT) queries can be run here."
                               : "Only SELECT queries are accepted. The AI returned something else.";
        rows_.clear();
        previewed_.reset();
        running_ = false;
        refresh();
        emit previewFinished();
        return;
    }
    // Two forms of the SQL go on from here: the preview text is what gets queried and quoted in an
    // error, and the normalized text is what previewed_ keeps for saving all records as a table.
    const std::string normalized = AiExplorerSql::normalizeSqlForExecution(text);
    const std::string preview = AiExplorerSql::previewSql(normalized);
    // Shows the running page and makes the editor read-only, so the text can't drift from what is
    // being run. The rows of the preceding preview are kept until this run succeeds or fails.
    refresh();
    window_.databaseWorker().postRead<DbRows>(
        [normalized, preview](DuckDbManager& manager) {
            requireSingleSelect(manager, normalized);
            // The policy is asked about the preview text, because that is the statement about to
            // run.
            if (const auto denied = InterpreterPolicy::interpreterCommandPolicyError(preview, statementTypeProbe(manager)))
                throw std::runtime_error(*denied);
            return manager.query(preview);
        },
        this,
        [this, request, text, normalized, fromUserRerun](DbRows rows) {
            // A cancel, a newer request or leaving the view has changed the number, and a late
            // result must not overwrite the newer state.
            if (request != request_) return;
            applySql(text, fromUserRerun);
            rows_ = std::move(rows);
            previewed_ = normalized;
            running_ = false;
            error_.reset();
            // The old viewer is replaced only by a successful run. After a failure it stays on its
            // page, which refresh hides because rows_ is empty.
            if (result_) result_->deleteLater();
            result_ = nullptr;
            if (!rows_.empty()) {
                TableViewerOptions options;
                options.table = "AI Explorer Results";
                options.showFilterBar = false;
                options.isInline = true;
                options.headerRowCountTextOverride = "Preview max 200 rows";
                TableViewerSnapshot snapshot;
                // The column names are taken from the first row, which is why a viewer is built
                // only for a result with rows. The types are left blank, one entry for each name.
                snapshot.columnNames = *rows_.front().columns();
                snapshot.columnTypes.assign(snapshot.columnNames.size(), std::string());
                // Both totals count the rows fetched for the preview, not those the whole query
                // would give; the header text set above tells the user so.
                snapshot.totalRowCount = snapshot.unfilteredRowCount = static_cast<int64_t>(rows_.size());
                snapshot.rows = rows_;
                options.rows = std::move(snapshot);
                result_ = new UnifiedTableViewer(window_.databaseWorker(), std::move(options), resultPage_);
                resultPage_->layout()->addWidget(result_);
            }
            refresh();
            emit previewFinished();
        },
        [this, request, preview, text, fromUserRerun](const DatabaseError& error) {
            if (request != request_) return;
            if (!fromUserRerun) applySql(text, false);
            error_ = queryFailedText(error.message, preview);
            rows_.clear();
            previewed_.reset();
            running_ = false;
            refresh();
            emit previewFinished();
        });
}

// The number is raised first, so an answer that still arrives is dropped. The stage decides what
// to stop: the AI call while waiting, otherwise the query on the worker. If the context is still
// being read, its callback finds the number changed and sends nothing.
void AiExplorerView::cancelRequest() {
    if (!running_ && !waiting_) return;
    ++request_;
    if (waiting_) runner_->cancel();
    else window_.databaseWorker().stop();
    running_ = false;
    waiting_ = false;
    error_ = "Request cancelled by user.";
    refresh();
    // The dropped callbacks will not signal the end of this request, so it is done here.
    emit previewFinished();
}

void AiExplorerView::saveSqlAsScript() {
    const auto effective = effectiveSql();
    if (!effective) return message(QStringLiteral("No SQL to save. Run a query first."), 2);
    if (!sidebar_ || !window_.pageState().projectDbPath()) return message(QStringLiteral("No Fernhollow project open"), 2);
    const QDateTime now = QDateTime::currentDateTime();
    // The script is composed before the name is asked for, so it holds the SQL, the question and
    // the time as they were at the click. The SQL may be an edit that has not been run.
    const std::string text =
        AiExplorerSql::scriptText(trimmed(prompt_->toPlainText()), *effective,
                                  now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(),
                                  now.toString(QStringLiteral("yyyyMMdd_HHmmss")).toStdString());
    QPointer<AiExplorerView> self(this);
    NameDialog::ask(window(), QStringLiteral("Save SQL as SQL script"), QStringLiteral("Enter a name for the new SQL script:"),
                    QStringLiteral("Script Name"), QString(), QStringLiteral("Save"), [self, text](const QString& name) {
                        // The name arrives later, when the view may be gone.
                        if (!self || !self->sidebar_) return;
                        self->sidebar_->runProjectOperation(
                            {[name = name.toStdString(), text](DuckDbManager& db) {
                                 SqlScriptStore::createScript(db, name, text, std::nullopt);
                                 return name;
                             },
                             QStringLiteral("Error creating SQL script: "),
                             [self](const std::string& used) {
                                 if (self) emit self->saved();
                                 return QStringLiteral("SQL script \"%1\" created successfully").arg(qs(used));
                             }});
                    });
}

// Builds the table from the SQL of the last successful preview, not from rows_, which holds only
// the previewed part. The query is therefore run again in full on the worker.
void AiExplorerView::saveDataAsTable() {
    if (!previewed_) return message(QStringLiteral("Run a query first to have results to save"), 2);
    const auto path = window_.pageState().projectDbPath();
    if (!path) return;
    // Copied before the dialog opens, because leaving the view or another run would change
    // previewed_.
    const std::string sql = *previewed_;
    // The milliseconds since the epoch keep suggestions made at different times apart.
    const QString suggested = QStringLiteral("AI_Explorer_Result_") + QString::number(QDateTime::currentMSecsSinceEpoch());
    QPointer<AiExplorerView> self(this);
    NameDialog::ask(window(), QStringLiteral("Save data as table"), QString(), QStringLiteral("Table name"), suggested,
                    QStringLiteral("Save"), [self, sql, db = *path](const QString& typed) {
                        if (!self) return;
                        const std::string name = trimmed(typed);
                        // The denial of the gateway's policy is shown as it stands; other failures with a prefix.
                        self->window_.databaseWorker().post<std::optional<std::string>>(
                            [db, sql, name](DuckDbManager& manager) -> std::optional<std::string> {
                                // The project that was open at the click is held by a local
                                // object, so the hold covers both the checks and the command
                                // below.
                                const auto held = manager.holdProject(db);
                                requireSingleSelect(manager, sql);
                                const std::string statement = AiExplorerSql::createTableStatement(name, sql);
                                // The policy now judges the whole CREATE TABLE statement, not just
                                // the SELECT inside it. A denial is returned and not thrown,
                                // because an exception would take the path of the prefixed
                                // failures.
                                if (auto denied = InterpreterPolicy::interpreterCommandPolicyError(
                                        statement, statementTypeProbe(manager)))
                                    return denied;
                                manager.runLoggedCommand(AiExplorerSql::kLogSource, statement);
                                return std::nullopt;
                            },
                            self,
                            [self, name](std::optional<std::string> denied) {
                                if (denied) return self->message(qs(*denied), 0);
                                const auto done = [self, name] {
                                    if (!self) return;
                                    self->message(QStringLiteral("Table \"%1\" created").arg(qs(name)), 1);
                                    emit self->saved();
                                };
                                // The lists are reloaded before success is announced, so the
                                // message and the saved signal come after the sidebar has been
                                // brought up to date. The follow-up checks the view again, as it
                                // may have gone meanwhile.
                                if (self->sidebar_) self->sidebar_->reload(done);
                                else done();
                            },
                            [self](const DatabaseError& error) {
                                self->message(QStringLiteral("Failed to create table: ") + qs(error.message), 0);
                            });
                    });
}

// Called when the workspace switches to another view; the next visit starts blank. An AI call is
// cancelled, while a preview already on the worker is left to finish and its result is dropped
// through the raised number.
void AiExplorerView::resetForLeaving() {
    ++request_;
    if (waiting_) runner_->cancel();
    running_ = false;
    waiting_ = false;
    prompt_->clear();
    applySql("", false);
    rows_.clear();
    previewed_.reset();
    error_.reset();
    if (result_) result_->deleteLater();
    result_ = nullptr;
    refresh();
}

// The kind is an index into the table below: 0 for an error, 1 for success, 2 for a warning. It
// isn't range-checked, so callers must pass one of these.
void AiExplorerView::message(const QString& text, int kind) {
    static const MessageBar::Kind kinds[] = {MessageBar::Kind::error, MessageBar::Kind::success,
                                             MessageBar::Kind::warning};
    MessageBar::show(&window_, text, kinds[kind], 4000);
}

}  // namespace fernhollow::ui
