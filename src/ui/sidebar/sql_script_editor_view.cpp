/*
 * Edits one stored SQL script on a two-page stack, a spinner while the body is read and the editor
 * otherwise. openScript() sets the id, name and database path, and load() reads the body through
 * the worker and makes it the baseline in savedBody_. Typing is compared with that baseline to
 * raise the unsaved flag, which drives the Save button and decides whether saveAndRun() has to
 * save first. Text set by the code itself is marked with applyingLoadedText_ so that it does not
 * count as an edit. Running, closing and asking the assistant are only requested by signals.
 */
#include "ui/sidebar/sql_script_editor_view.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/project_items/meta_item_rows.h"
#include "core/project_items/sql_script_store.h"
#include "core/sql_executor/do_script_references.h"
#include "ui/shell/busy_spinner.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/message_bar.h"
#include "ui/sidebar/sidebar_dialogs.h"
#include "ui/sidebar/workspace_view_close_button.h"

namespace fernhollow::ui {
namespace {

QPushButton* button(const QString& text, const QString& glyph, const QString& objectName, QWidget* parent,
                    const QColor& color = QColor(0xFF424242)) {
    auto* b = new QPushButton(IconFont::icon(glyph, color, 18), text, parent);
    b->setObjectName(objectName);
    return b;
}

}  // namespace

SqlScriptEditorView::SqlScriptEditorView(DatabaseWorker& worker, QWidget* parent)
    : QWidget(parent), worker_(worker), pages_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("sqlScriptEditor"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pages_);

    auto* loadingPage = new QWidget(pages_);
    auto* loadingLayout = new QVBoxLayout(loadingPage);
    loadingLayout->addStretch();
    loadingLayout->addWidget(new BusySpinner(36, loadingPage), 0, Qt::AlignHCenter);
    loadingLayout->addStretch();

    auto* editorPage = new QWidget(pages_);
    auto* layout = new QVBoxLayout(editorPage);
    layout->setContentsMargins(16, 12, 16, 12);
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(editorPage);
    icon->setPixmap(IconFont::pixmap(QStringLiteral("code"), QColor(0xFF43A047), 24, devicePixelRatioF()));
    header->addWidget(icon);
    title_ = new QLabel(editorPage);
    title_->setObjectName(QStringLiteral("scriptEditorTitle"));
    QFont titleFont = title_->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    title_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    header->addWidget(title_, 1);
    // The button only asks for closing. Nothing is checked here for unsaved edits; the receiver
    // can ask hasUnsavedChanges().
    header->addWidget(new WorkspaceViewCloseButton([this] { emit closeRequested(); }, editorPage));
    layout->addLayout(header);
    auto* divider = new QFrame(editorPage);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    text_ = new QPlainTextEdit(editorPage);
    text_->setObjectName(QStringLiteral("sqlText"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    text_->setFont(mono);
    text_->setPlaceholderText(QStringLiteral("Enter your SQL code here..."));
    text_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(text_, &QPlainTextEdit::textChanged, this, &SqlScriptEditorView::onTextEdited);
    connect(text_, &QPlainTextEdit::customContextMenuRequested, this, &SqlScriptEditorView::showTextMenu);
    layout->addWidget(text_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    save_ = button(QStringLiteral("Save"), QStringLiteral("save"), QStringLiteral("scriptSaveButton"), editorPage);
    saveAs_ = button(QStringLiteral("Save As"), QStringLiteral("save_as"), QStringLiteral("scriptSaveAsButton"), editorPage);
    // The doubled ampersand shows as a single one; alone it would mark a keyboard mnemonic.
    saveAndRun_ = button(QStringLiteral("Save && Run"), QStringLiteral("play_arrow"), QStringLiteral("scriptSaveRunButton"),
                         editorPage, Qt::white);
    saveAndRun_->setStyleSheet(QStringLiteral("QPushButton { background: #43A047; color: white; border-radius: 16px; }"
                                             "QPushButton:disabled { background: #C8E6C9; }"));
    // Nothing has been edited yet; from here on setDirty() alone switches this button.
    save_->setEnabled(false);
    // The clicked signal carries a bool, which cannot become the callback that save() takes, so a
    // lambda calls it without one.
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(saveAs_, &QPushButton::clicked, this, &SqlScriptEditorView::saveAs);
    connect(saveAndRun_, &QPushButton::clicked, this, &SqlScriptEditorView::saveAndRun);
    buttons->addWidget(save_);
    buttons->addWidget(saveAs_);
    buttons->addWidget(saveAndRun_);
    layout->addLayout(buttons);

    // The order of adding fixes the indexes load() relies on: 0 is the spinner, 1 the editor.
    pages_->addWidget(loadingPage);
    pages_->addWidget(editorPage);
    pages_->setCurrentIndex(1);
}

void SqlScriptEditorView::openScript(const std::string& scriptId, const std::string& name,
                                     const std::optional<std::string>& dbPath) {
    // The path is compared as well, because the same id in another database is another script.
    // With an empty id the call always goes on to load().
    if (scriptId == scriptId_ && dbPath == dbPath_ && !scriptId_.empty()) return;
    scriptId_ = scriptId;
    // This name is provisional: load() replaces it with the stored one when the script is found.
    scriptName_ = name.empty() ? kSqlScriptItems.unnamed : name;
    dbPath_ = dbPath;
    title_->setText(QStringLiteral("Edit SQL Script: ") + QString::fromStdString(scriptName_));
    load();
}

void SqlScriptEditorView::load() {
    // Each call takes a new number, and a read that finishes under an older one is ignored. With
    // script A opened as 1 and B as 2, A's late result sees 1 against 2 and leaves B's text alone.
    // Counting up before the early return also retires a read still under way when there is
    // nothing to load.
    const int generation = ++loadGeneration_;
    if (!dbPath_ || scriptId_.empty()) {
        loading_ = false;
        pages_->setCurrentIndex(1);
        return;
    }
    loading_ = true;
    pages_->setCurrentIndex(0);
    auto finish = [this, generation](const std::optional<StoredSqlScript>& script) {
        if (generation != loadGeneration_) return;  // another script was opened meanwhile
        // setPlainText() emits textChanged at once, while savedBody_ still holds the previous
        // body, so without the flag onTextEdited() would report the loaded text as an unsaved
        // edit.
        applyingLoadedText_ = true;
        const QString body = script ? QString::fromStdString(script->body) : QString();
        text_->setPlainText(body);
        applyingLoadedText_ = false;
        savedBody_ = body;
        setDirty(false);
        if (script) scriptName_ = script->name;
        title_->setText(QStringLiteral("Edit SQL Script: ") + QString::fromStdString(scriptName_));
        loading_ = false;
        pages_->setCurrentIndex(1);
    };
    const std::string id = scriptId_;
    // Success and failure both end in finish(), so the spinner page is left either way. The job
    // gets its own copy of the id, since scriptId_ may change before it runs.
    worker_.postRead<std::optional<StoredSqlScript>>(
        [id](DuckDbManager& db) { return SqlScriptStore::loadScript(db, id); },
        this, finish, [finish](const DatabaseError&) { finish(std::nullopt); });
}

// Rewrites the references in the baseline and in the visible text separately. Both have to follow:
// with only the text changed, a clean editor would differ from its baseline and turn dirty at the
// next keystroke. hasUnsavedChanges_ is not touched, so edits stay pending and a clean script
// stays clean.
void SqlScriptEditorView::followScriptRename(const std::string& oldName, const std::string& newName) {
    auto follow = [&](const QString& text) {
        // An empty result means there was nothing to rename, and the text is kept as it is.
        const auto renamed = DoScriptReferences::renamed(text.toStdString(), oldName, newName);
        return renamed ? QString::fromStdString(*renamed) : text;
    };
    savedBody_ = follow(savedBody_);
    const QString text = text_->toPlainText();
    const QString followed = follow(text);
    // Without a change the text is not set again, which would reset the cursor and the undo
    // history for nothing.
    if (followed == text) return;
    applyingLoadedText_ = true;
    text_->setPlainText(followed);
    applyingLoadedText_ = false;
}

void SqlScriptEditorView::onTextEdited() {
    // Once the flag is up, further typing returns here, so unsavedChanges is emitted once per
    // change from clean to dirty. Typing back to the saved text does not lower the flag; a save or
    // a load does.
    if (applyingLoadedText_ || hasUnsavedChanges_) return;
    if (text_->toPlainText() == savedBody_) return;
    setDirty(true);
    emit unsavedChanges();
}

void SqlScriptEditorView::setDirty(bool dirty) {
    hasUnsavedChanges_ = dirty;
    save_->setEnabled(dirty);
}

void SqlScriptEditorView::save(std::function<void(bool)> done) {
    // Without a database or an id there is nowhere to write. The callback still gets false, so a
    // caller waiting for it is not left hanging.
    if (!dbPath_ || scriptId_.empty()) {
        if (done) done(false);
        return;
    }
    const QString text = text_->toPlainText();
    const std::string path = *dbPath_;
    const std::string id = scriptId_;
    worker_.post(
        [path, id, body = text.toStdString()](DuckDbManager& db) {
            // The named local keeps the returned object alive until the job ends, so it spans the
            // write below.
            const auto held = db.holdProject(path);
            SqlScriptStore::saveBody(db, id, body);
        },
        this,
        [this, text, done] {
            // The baseline becomes the text that was sent, captured before the job was posted,
            // rather than whatever the editor holds by now.
            savedBody_ = text;
            setDirty(false);
            emit saved();
            MessageBar::show(window(), QStringLiteral("Script saved successfully"), MessageBar::Kind::success);
            emit metadataChanged();
            if (done) done(true);
        },
        [this, done](const DatabaseError& error) {
            MessageBar::show(window(), QStringLiteral("Error saving: ") + QString::fromStdString(error.message),
                             MessageBar::Kind::error);
            if (done) done(false);
        });
}

void SqlScriptEditorView::saveAs() {
    NameDialog::ask(this, QStringLiteral("Save SQL Script As"), QStringLiteral("Enter a new name for this SQL script:"),
                    QStringLiteral("Script Name"), QString::fromStdString(scriptName_), QStringLiteral("Save"),
                    [this](const QString& name) {
                        if (!dbPath_) return;
                        const std::string path = *dbPath_;
                        // Name and body are read when the dialog is confirmed, and copied so that
                        // the job does not touch the widget. Only the stored copy is trimmed. The
                        // editor keeps its own script id and unsaved flag; savedAs hands the new
                        // id and name to the receiver.
                        worker_.post<std::string>(
                            [path, name = name.toStdString(),
                             body = text_->toPlainText().trimmed().toStdString()](DuckDbManager& db) {
                                const auto held = db.holdProject(path);
                                return SqlScriptStore::createScript(db, name, body, std::nullopt);
                            },
                            this,
                            [this, name](const std::string& id) {
                                emit metadataChanged();
                                MessageBar::show(window(), QStringLiteral("Script saved as \"%1\"").arg(name),
                                                 MessageBar::Kind::success);
                                emit savedAs(QString::fromStdString(id), name);
                            },
                            [this](const DatabaseError& error) {
                                MessageBar::show(window(),
                                                 QStringLiteral("Error saving as: ") + QString::fromStdString(error.message),
                                                 MessageBar::Kind::error);
                            });
                    });
}

void SqlScriptEditorView::saveAndRun() {
    const QString sql = text_->toPlainText().trimmed();
    if (sql.isEmpty()) {
        MessageBar::show(window(), QStringLiteral("SQL code is empty"), MessageBar::Kind::warning);
        return;
    }
    // The trimmed text is captured now, so what runs is what was in the editor at the click, even
    // when a save comes first.
    auto run = [this, sql] {
        emit runRequested(QString::fromStdString(scriptId_), QString::fromStdString(scriptName_), sql);
    };
    if (!hasUnsavedChanges_) {
        run();
        return;
    }
    // The run waits for the save to succeed. After a failure nothing runs, and save() has already
    // shown the error.
    save([run](bool ok) {
        if (ok) run();
    });
}

std::optional<SqlAiSelectionContext> SqlScriptEditorView::selectionContext() const {
    const QTextCursor cursor = text_->textCursor();
    // Offsets in UTF-8 bytes, as the record counts them; the text with plain line feeds.
    const QString all = text_->toPlainText();
    // Cursor positions count UTF-16 units, so the text before the position is converted and its
    // bytes are counted. In "é1" the position after the é is 1 and the byte offset is 2. Anchor
    // and position are passed as they stand; after selecting backwards the anchor is the larger
    // one.
    const auto utf8Offset = [&all](int position) {
        return static_cast<long long>(all.left(position).toUtf8().size());
    };
    TextSelection selection{all.toStdString(), utf8Offset(cursor.anchor()), utf8Offset(cursor.position())};
    return SqlAiSelectionContext::fromController(
        selection, scriptId_.empty() ? std::nullopt : std::optional<std::string>(scriptId_), scriptName_);
}

void SqlScriptEditorView::showTextMenu(const QPoint& position) {
    // The standard menu belongs to the caller, and popup() returns at once, so the menu is set to
    // delete itself when closed.
    QMenu* menu = text_->createStandardContextMenu(position);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (text_->textCursor().hasSelection()) {
        menu->addSeparator();
        // Both ask for a selection that is not only blanks.
        const auto withSelection = [this](auto act) {
            // The selection is read when the entry is triggered, not when the menu is built. The
            // handlers below hold copies of this lambda, because they run after showTextMenu() has
            // returned.
            const auto context = selectionContext();
            if (!context) {
                MessageBar::show(window(), QStringLiteral("Select some SQL code first"), MessageBar::Kind::warning);
                return;
            }
            act(*context);
        };
        QAction* run = menu->addAction(QStringLiteral("Run this code"));
        run->setObjectName(QStringLiteral("runSelectionAction"));
        connect(run, &QAction::triggered, this, [this, withSelection] {
            withSelection([this](const SqlAiSelectionContext& context) {
                emit runSelectionRequested(QString::fromStdString(context.selectedSql));
            });
        });
        QAction* ask = menu->addAction(QStringLiteral("Ask for AI assistance"));
        ask->setObjectName(QStringLiteral("askAiSelectionAction"));
        connect(ask, &QAction::triggered, this, [this, withSelection] {
            withSelection([this](const SqlAiSelectionContext& context) { emit askAiRequested(context); });
        });
    }
    menu->popup(text_->viewport()->mapToGlobal(position));
}

}  // namespace fernhollow::ui
