/*
 * Reads a log in the background, turns its entries into hierarchy rows for the model, and swaps
 * between a loading, an empty and a list page. Clicks change the selected or collapsed set held
 * here, and the model, which points at both sets, is then told to refresh. A generation counter
 * lets only the latest read reach the list. Saving builds the script text from the selected
 * entries, asks for a name, checks it against the project's scripts in the background, and then
 * writes.
 */
#include "ui/acl/editor/acl_log_viewer.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "core/acl/acl_project_parser.h"
#include "core/acl_log/acl_log_hierarchy.h"
#include "ui/acl/editor/acl_log_rows_model.h"
#include "ui/acl/editor/acl_view_header.h"
#include "ui/worker/background_task.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/message_bar.h"
#include "ui/sidebar/sidebar_dialogs.h"

namespace fernhollow::ui {
namespace {

// The values are indices in the stacked widget, so they must match the order in which the
// constructor adds the pages.
enum LogViewerPage { logLoadingPage = 0, logEmptyPage = 1, logEntriesPage = 2 };

QString quoted(const std::string& name) { return QStringLiteral("\"") + QString::fromStdString(name) + QStringLiteral("\""); }

}  // namespace

AclLogViewer::AclLogViewer(QWidget* parent)
    : QWidget(parent), pages_(new QStackedWidget(this)), model_(new AclLogRowsModel(this)) {
    setObjectName(QStringLiteral("aclLogViewer"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pages_);
    auto close = [this] { emit closeRequested(); };
    // An empty glyph makes the notice show a spinner in place of an icon.
    pages_->addWidget(newAclViewNotice(pages_, QString(), QStringLiteral("Loading log file..."), close));
    pages_->addWidget(newAclViewNotice(pages_, QStringLiteral("history"), QStringLiteral("No log entries found"), close));

    auto* panel = new QWidget(pages_);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 12, 16, 12);
    addAclViewHeader(*layout, panel, QStringLiteral("history"), QStringLiteral("ACL Log File"), close);

    rows_ = new QTableView(panel);
    rows_->setObjectName(QStringLiteral("aclLogRows"));
    rows_->setModel(model_);
    rows_->setItemDelegate(AclLogRowsModel::newDelegate(rows_));
    // Qt's own selection is switched off because the chosen entries live in selected_, which the
    // check boxes and row colours follow.
    rows_->setSelectionMode(QAbstractItemView::NoSelection);
    rows_->setFocusPolicy(Qt::NoFocus);
    rows_->setShowGrid(false);
    rows_->setWordWrap(false);
    rows_->setTextElideMode(Qt::ElideRight);
    rows_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    rows_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    rows_->verticalHeader()->hide();
    rows_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    rows_->verticalHeader()->setDefaultSectionSize(AclLogRowsModel::kRowHeight);
    auto* heading = rows_->horizontalHeader();
    heading->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    heading->setHighlightSections(false);
    heading->setSectionsClickable(false);
    heading->setSectionResizeMode(AclLogRowsModel::checkColumn, QHeaderView::Fixed);
    heading->resizeSection(AclLogRowsModel::checkColumn, 36);
    heading->resizeSection(AclLogRowsModel::timestampColumn, 240);
    heading->setMinimumSectionSize(36);
    heading->setStretchLastSection(true);
    // Check boxes and arrows are only drawn by the model's roles; this one slot works out from the
    // clicked column and the row's kind what a click does.
    connect(rows_, &QTableView::clicked, this, &AclLogViewer::onRowClicked);
    layout->addWidget(rows_, 1);

    selectionBar_ = new QWidget(panel);
    auto* bar = new QHBoxLayout(selectionBar_);
    bar->setContentsMargins(0, 8, 0, 0);
    selectionLabel_ = new QLabel(selectionBar_);
    selectionLabel_->setObjectName(QStringLiteral("aclLogSelectionCount"));
    bar->addWidget(selectionLabel_);
    bar->addStretch();
    save_ = new QPushButton(IconFont::icon(QStringLiteral("save"), QColor(0xFF424242), 18),
                            QStringLiteral("Save As New ACL Script"), selectionBar_);
    save_->setObjectName(QStringLiteral("aclLogSaveScriptButton"));
    connect(save_, &QPushButton::clicked, this, &AclLogViewer::saveSelectedAsScript);
    bar->addWidget(save_);
    selectionBar_->hide();
    layout->addWidget(selectionBar_);
    pages_->addWidget(panel);
    pages_->setCurrentIndex(logLoadingPage);
}

// Both sets are emptied before setRows, which works out the visible rows from them. Clearing the
// rows at once also keeps the previous log from staying in the list while the new one is read.
void AclLogViewer::openLog(const std::string& projectPath, const std::string& logFileName) {
    projectPath_ = projectPath;
    logFileName_ = logFileName;
    loading_ = true;
    entries_.clear();
    selected_.clear();
    collapsed_.clear();
    model_->setRows({}, &collapsed_, &selected_);
    updateSelectionBar();
    pages_->setCurrentIndex(logLoadingPage);
    read();
}

// Unlike openLog, the current rows stay on view until the new entries arrive, and the selected ids
// are left alone. The collapsed rows do go back to their initial state, in showEntries.
void AclLogViewer::reload() { read(); }

void AclLogViewer::read() {
    // If openLog starts read 5 and a reload starts read 6, the result of read 5 finds generation_
    // at 6 and is dropped, whichever ends first.
    const int generation = ++generation_;
    // The worker gets its own copies, so it never touches members that the UI thread may change
    // meanwhile.
    const std::string path = projectPath_;
    const std::string name = logFileName_;
    // Only the newest read counts: an older one ending later would show a log no longer asked for.
    runInBackground<std::vector<AclLogEntry>>(
        this, [path, name] { return AclLogReader::readLogFile(path, name); },
        [this, generation](std::vector<AclLogEntry> entries) {
            if (generation == generation_) showEntries(std::move(entries));
        });
}

void AclLogViewer::showEntries(std::vector<AclLogEntry> entries) {
    entries_ = std::move(entries);
    loading_ = false;
    auto rows = AclLogHierarchy::_buildLogHierarchy(entries_);
    // Must come before setRows, which filters by this set. Assigning to the member keeps its
    // address, which the model holds.
    collapsed_ = AclLogHierarchy::_initialCollapsedKeysForHierarchy(rows);
    model_->setRows(std::move(rows), &collapsed_, &selected_);
    updateSelectionBar();
    pages_->setCurrentIndex(entries_.empty() ? logEmptyPage : logEntriesPage);
    if (entries_.empty()) return;
    // The newest commands show once the list has its size.
    QTimer::singleShot(kScrollToEndDelayMs, this, [this] {
        // A maximum of 0 means the rows fit without scrolling.
        if (auto* bar = rows_->verticalScrollBar(); bar->maximum() > 0) bar->setValue(bar->maximum());
    });
}

void AclLogViewer::toggleCollapse(const std::string& key) {
    if (key.empty()) return;
    // erase returns 0 when the key was not there, meaning the row was open, so the key is added
    // and the row closes; otherwise the erase has already opened it.
    if (!collapsed_.erase(key)) collapsed_.insert(key);
    // Refreshing resets the model, which can move the view, so both scroll positions are taken
    // first and put back afterwards.
    const int vertical = rows_->verticalScrollBar()->value();
    const int horizontal = rows_->horizontalScrollBar()->value();
    model_->refreshVisibility();
    rows_->verticalScrollBar()->setValue(vertical);
    rows_->horizontalScrollBar()->setValue(horizontal);
}

void AclLogViewer::onRowClicked(const QModelIndex& index) {
    if (!index.isValid()) return;
    // A copy, since handling the click can reset the model that the row comes from.
    const AclLogHierarchyRow row = model_->rowAt(index.row());
    if (index.column() == AclLogRowsModel::checkColumn) {
        // Passes the whole row, not an id, so a click on a date or group can act on the entries
        // under it. The set is changed in place, hence the two refreshes that follow.
        AclLogHierarchy::toggleRowSelection(row, selected_);
        model_->refreshChecks();
        updateSelectionBar();
        return;
    }
    // The arrow, the date and a group's label area open and close the row.
    if (row.kind != AclLogHierarchyRow::Kind::command) toggleCollapse(row.key);
}

// Counts the ids in selected_, and hides the bar with its save button when there are none.
void AclLogViewer::updateSelectionBar() {
    selectionLabel_->setText(QStringLiteral("%1 selected").arg(selected_.size()));
    selectionBar_->setVisible(!selected_.empty());
}

// Background results can arrive after the user has left this view; they are then not announced.
void AclLogViewer::message(const QString& text, bool success) {
    if (!isVisible()) return;
    MessageBar::show(window(), text, success ? MessageBar::Kind::success : MessageBar::Kind::error);
}

void AclLogViewer::saveSelectedAsScript() {
    // The text is fixed before the name is asked for, so a reload or a changed selection while the
    // dialogs are open does not alter what gets saved.
    const std::string body = AclLogReader::scriptBody(entries_, selected_);
    // The selection survives a reload, so it can hold ids the current entries lack. At least one
    // must match, or there is nothing to write.
    const bool anyOfFile = std::any_of(entries_.begin(), entries_.end(),
                                       [this](const AclLogEntry& entry) { return selected_.count(entry.id) > 0; });
    if (!anyOfFile || projectPath_.empty()) return;
    NameDialog::ask(window(), QStringLiteral("Save As ACL Script"), QString(), QStringLiteral("Script Name"), QString(),
                    QStringLiteral("Save"), [this, body](const QString& typed) {
                        // Surrounding spaces are dropped before the name is compared and saved; a
                        // name of spaces alone ends up empty and ends the save quietly.
                        const std::string name = typed.trimmed().toStdString();
                        if (name.empty()) return;
                        const std::string path = projectPath_;
                        runInBackground<std::vector<std::string>>(
                            this, [path] { return AclProjectParser::getScriptNames(path); },
                            [this, name, body](std::vector<std::string> names) {
                                // An unused name is written at once; a name already in the list is
                                // written only after the user confirms.
                                if (std::find(names.begin(), names.end(), name) == names.end()) return saveScript(name, body);
                                ConfirmDialog::ask(window(), QStringLiteral("Script Already Exists"),
                                                   QStringLiteral("A script named %1 already exists. Do you want to "
                                                                  "overwrite it?")
                                                       .arg(quoted(name)),
                                                   QStringLiteral("Overwrite"), true,
                                                   [this, name, body] { saveScript(name, body); });
                            });
                    });
}

// Writes without asking, so the overwrite question has to come first. scriptSaved is emitted only
// after a successful write, leaving the host's lists alone on failure.
void AclLogViewer::saveScript(const std::string& name, const std::string& body) {
    const std::string path = projectPath_;
    runInBackground<bool>(
        this, [path, name, body] { return AclProjectParser::saveScript(path, name, body); },
        [this, name](bool saved) {
            if (!saved) return message(QStringLiteral("Error saving script"), false);
            message(QStringLiteral("Script %1 saved successfully").arg(quoted(name)), true);
            emit scriptSaved();
        });
}

}  // namespace fernhollow::ui
