/*
 * Lists a project's secrets in a table and runs the steps for adding, editing and deleting them.
 * One state object holds the loading flag, the error and the secrets, and rendering picks one of
 * four pages from it. Each change goes to the database worker; success reloads the list, while
 * failure shows a message bar and leaves the table alone. Deleting first looks up what refers to
 * the secret and then asks the user. Error text is redacted before it is shown.
 */
#include "ui/secrets/secrets_manager_dialog.h"
#include "ui/shell/qt_text.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/secrets/secret_picker_rows.h"
#include "core/secrets/secret_redaction.h"
#include "core/utils/data_protection.h"
#include "ui/dialogs/choice_dialog.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/secrets/project_step.h"
#include "ui/secrets/secret_form_dialog.h"
#include "ui/shell/busy_spinner.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

// Used as page indexes, so the order must match the order in which the constructor adds the pages.
enum ManagerPage { managerLoadingPage, managerErrorPage, managerEmptyPage, managerTablePage };
// Used as table column numbers; the order must match the header labels, and the count must match
// the 6 given to the table.
enum Column { nameColumn, typeColumn, usernameColumn, valueColumn, descriptionColumn, actionsColumn };

constexpr int kContentHeight = 480;

QString secretOrDash(const std::optional<std::string>& text) { return text ? q(*text) : QStringLiteral("\u2014"); }

// 92 % of the window it opens over, kept between 960 and 1200.
int contentWidth(QWidget* parent) {
    // A window 1120 wide gives 1030, one of 1000 gives 920 and is raised to 960, and one of 1400
    // gives 1288 and is cut to 1200. Without a parent the base is 0, so the result is 960.
    const int base = parent ? parent->window()->width() : 0;
    return std::clamp(static_cast<int>(base * 0.92), 960, 1200);
}

// The heading of the frame with the lock glyph before it.
void addLockToHeading(QDialog* dialog, QVBoxLayout* column) {
    auto* heading = dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"));
    // The heading is found by its object name. If the frame has none by that name, the dialog
    // keeps its plain title.
    if (!heading) return;
    // Taken while the heading is still in the column, so that the new row can go back to the same
    // place. removeWidget only takes the label out of the layout and does not delete it.
    const int index = column->indexOf(heading);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* lock = new QLabel(dialog);
    lock->setObjectName(QStringLiteral("dialogTitleIcon"));
    lock->setPixmap(IconFont::pixmap(QStringLiteral("lock"), Theme::instance().color(ColorRole::onSurface), 24,
                                     dialog->devicePixelRatioF()));
    column->removeWidget(heading);
    row->addWidget(lock);
    row->addWidget(heading, 1);
    column->insertLayout(index, row);
}

QLabel* centred(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// Cells are enabled only, so they can be neither selected nor edited. The tooltip gives the full
// text where the column cuts it short.
QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setToolTip(text);
    return item;
}

}  // namespace

SecretsManagerDialog::SecretsManagerDialog(DatabaseWorker& worker, const QString& projectPath, QWidget* parent)
    : QDialog(parent), worker_(worker), path_(projectPath.toStdString()),
      repository_(DpapiSecretEncryption::instance()) {
    auto* column = beginDialog(this, QStringLiteral("secretsManagerDialog"), QStringLiteral("Secrets Manager"));
    addLockToHeading(this, column);

    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("secretsPages"));
    pages_->setFixedSize(contentWidth(parent), kContentHeight);

    auto* loading = new QWidget(pages_);
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new BusySpinner(36, loading), 0, Qt::AlignCenter);
    pages_->addWidget(loading);

    error_ = centred(QString(), pages_);
    error_->setObjectName(QStringLiteral("secretsLoadError"));
    error_->setProperty("textRole", QStringLiteral("error"));
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pages_->addWidget(error_);

    auto* empty = centred(QStringLiteral("No secrets saved yet.\nClick Add Secret to store a password or token."), pages_);
    empty->setObjectName(QStringLiteral("secretsEmptyText"));
    empty->setProperty("textRole", QStringLiteral("secondary"));
    pages_->addWidget(empty);

    table_ = new QTableWidget(0, 6, pages_);
    table_->setObjectName(QStringLiteral("secretsTable"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Username"),
                                       QStringLiteral("Value"), QStringLiteral("Description"),
                                       QStringLiteral("Actions")});
    table_->verticalHeader()->hide();
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setWordWrap(false);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(false);
    auto* header = table_->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    // Sets all columns first; the next two calls then override description and actions. In the
    // reverse order this call would undo them.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(descriptionColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(actionsColumn, QHeaderView::Fixed);
    // For a width of 1000 the columns get 200, 150, 150 and 100, and the actions 96. Description
    // stretches over the rest, about 300.
    const int width = pages_->width();
    table_->setColumnWidth(nameColumn, width * 20 / 100);
    table_->setColumnWidth(typeColumn, width * 15 / 100);
    table_->setColumnWidth(usernameColumn, width * 15 / 100);
    table_->setColumnWidth(valueColumn, width * 10 / 100);
    table_->setColumnWidth(actionsColumn, 96);
    table_->verticalHeader()->setDefaultSectionSize(44);
    table_->setStyleSheet(QStringLiteral("QTableWidget { border: 1px solid %1; border-radius: 8px; }"
                                         "QTableWidget::item { padding: 0 8px; border-bottom: 1px solid %1; }"
                                         "QHeaderView::section { padding: 8px; border: none; "
                                         "border-bottom: 1px solid %1; font-weight: bold; background: %2; }")
                              .arg(Theme::css(Theme::instance().color(ColorRole::outlineVariant)),
                                   Theme::css(Theme::instance().color(ColorRole::surfaceVariant))));
    pages_->addWidget(table_);
    column->addWidget(pages_);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* add = new QPushButton(IconFont::icon(QStringLiteral("add"), Theme::instance().color(ColorRole::raisedButtonText), 18),
                                QStringLiteral("Add Secret"), this);
    add->setObjectName(QStringLiteral("addSecretButton"));
    add->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setProperty("flat", true);
    close->setAutoDefault(false);
    row->addWidget(close);
    row->addWidget(add);
    column->addLayout(row);
    // None as the existing secret is what makes the form and the later save treat this as an
    // addition.
    connect(add, &QPushButton::clicked, this, [this] { addOrEditSecret(std::nullopt); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    render();
    reload();
}

// Opens the dialog without blocking and returns it while it is still open. It deletes itself on
// closing, so a caller that keeps the pointer must allow for that; the optional callback runs
// however the dialog is closed.
SecretsManagerDialog* SecretsManagerDialog::show(QWidget* parent, DatabaseWorker& worker, const QString& projectPath,
                                                 std::function<void()> closed) {
    auto* dialog = new SecretsManagerDialog(worker, projectPath, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (closed) connect(dialog, &QDialog::finished, dialog, [closed = std::move(closed)](int) { closed(); });
    dialog->open();
    return dialog;
}

// Clears the last error and shows the spinner before posting the load. The old secrets stay in
// state_ until a load succeeds, but after a failed one the error page is shown in their place.
// Both outcomes emit reloaded.
void SecretsManagerDialog::reload() {
    state_.loading = true;
    state_.error.reset();
    render();
    const SecretsRepository* repository = &repository_;
    postOnProject<std::vector<QxjSecret>>(
        worker_, path_, this, [repository](DuckDbManager& db) { return repository->listSecrets(db); },
        [this](std::vector<QxjSecret> secrets) {
            state_.secrets = std::move(secrets);
            state_.loading = false;
            render();
            emit reloaded();
        },
        [this](const DatabaseError& error) {
            state_.error = redactSecrets(error.message);
            state_.loading = false;
            render();
            emit reloaded();
        });
}

// The order of the checks matters: an empty list means "no secrets" only when nothing is loading
// and the last load did not fail.
void SecretsManagerDialog::render() {
    if (state_.loading) {
        pages_->setCurrentIndex(managerLoadingPage);
    } else if (state_.error) {
        error_->setText(q(*state_.error));
        pages_->setCurrentIndex(managerErrorPage);
    } else if (state_.secrets.empty()) {
        pages_->setCurrentIndex(managerEmptyPage);
    } else {
        fillTable();
        pages_->setCurrentIndex(managerTablePage);
    }
}

void SecretsManagerDialog::fillTable() {
    // Fits the table to the new list and drops surplus rows. In rows that remain, setItem and
    // setCellWidget replace the old contents, which the table deletes.
    table_->setRowCount(static_cast<int>(state_.secrets.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const auto& secret = state_.secrets[static_cast<size_t>(row)];
        table_->setItem(row, nameColumn, cell(q(secret.secretName())));
        table_->setItem(row, typeColumn, cell(QString::fromUtf8(QxjSecretTypes::label(secret.type()))));
        table_->setItem(row, usernameColumn, cell(secretOrDash(secret.username())));
        // A fixed text for each row, so it tells nothing about the stored value, not even its
        // length.
        table_->setItem(row, valueColumn, cell(QStringLiteral("********")));
        table_->setItem(row, descriptionColumn, cell(secretOrDash(secret.description())));
        table_->setCellWidget(row, actionsColumn, actionsCell(secret));
    }
}

QWidget* SecretsManagerDialog::actionsCell(const QxjSecret& secret) {
    // Created without a parent; setCellWidget in fillTable() makes the table its owner.
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);
    const auto button = [&](const QString& icon, const QColor& color, const QString& tip, const QString& name) {
        auto* b = new QToolButton(box);
        // Adding the secret's name tells the buttons of different rows apart, as in
        // "editSecret:SQL_Prod".
        b->setObjectName(name + QStringLiteral(":") + q(secret.secretName()));
        b->setIcon(IconFont::icon(icon, color, 20));
        b->setIconSize(QSize(20, 20));
        b->setToolTip(tip);
        b->setCursor(Qt::PointingHandCursor);
        row->addWidget(b);
        return b;
    };
    auto* edit = button(QStringLiteral("edit"), Theme::instance().color(ColorRole::onSurfaceVariant),
                        QStringLiteral("Edit metadata or re-enter secret"), QStringLiteral("editSecret"));
    auto* remove = button(QStringLiteral("delete"), Theme::instance().color(ColorRole::error), QStringLiteral("Delete"),
                          QStringLiteral("deleteSecret"));
    row->addStretch(1);
    // Captures a copy of the secret, because the reference points into state_.secrets, which the
    // next reload replaces.
    connect(edit, &QToolButton::clicked, this, [this, secret] { addOrEditSecret(secret); });
    const std::string name = secret.secretName();
    connect(remove, &QToolButton::clicked, this, [this, name] { deleteSecret(name); });
    return box;
}

// Opens the form without blocking and deals with its result when it finishes. The existing secret
// is copied into the handler, so a reload in the meantime does not affect it.
void SecretsManagerDialog::addOrEditSecret(const std::optional<QxjSecret>& existing) {
    auto* form = new SecretFormDialog(existing, this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form_ = form;
    connect(form, &QDialog::finished, this, [this, form, existing](int code) {
        // Cleared only if it still points to this form, so a form opened later is not forgotten.
        if (form_ == form) form_ = nullptr;
        if (code != QDialog::Accepted || !form->result()) return;
        const SecretFormResult result = *form->result();
        if (result.remove) {
            // Delete in the form takes the same route as the button in the table, including the
            // question to the user.
            if (existing) deleteSecret(existing->secretName());
            return;
        }
        saveForm(existing, result);
    });
    form->open();
}

// Adds or updates in one posted step, depending on whether there was a secret before. The captures
// are copies, because the form may be gone by the time the step runs.
void SecretsManagerDialog::saveForm(const std::optional<QxjSecret>& existing, const SecretFormResult& result) {
    const SecretsRepository* repository = &repository_;
    const std::optional<std::string> newValue = result.newValue;
    withDb(
        [repository, existing, result](DuckDbManager& db) {
            if (!existing) {
                repository->addSecret(db, result.name, result.type, result.newValue.value_or(""), result.username,
                                      result.description);
                return;
            }
            // An edit goes by the stored name and not by the one in the result, so it reaches the
            // secret that was opened.
            const std::string& name = existing->secretName();
            // The last two arguments are true exactly when the username or description was left
            // blank: a cleared username arrives as none together with true.
            repository->updateMetadata(db, name, result.type, result.username, result.description,
                                       !result.username.has_value(), !result.description.has_value());
            // An edit with a blank value field skips this call, so only the metadata is updated.
            if (result.newValue) repository->replaceSecretValue(db, name, *result.newValue);
        },
        [this, newValue](const std::string& message) {
            // The typed value must not come back on screen inside a database message.
            std::vector<std::string> typed;
            // None was typed when an edit left the field blank; the list then stays empty and only
            // the general redaction applies.
            if (newValue) typed.push_back(*newValue);
            const std::string safe = ResolvedSecretValues::mask(redactSecrets(message), typed);
            MessageBar::show(this, QStringLiteral("Error saving secret: ") + q(safe), MessageBar::Kind::error);
        });
}

// Deletes nothing yet: it looks up what refers to the secret and passes the names on to
// askDelete(), so the question can mention them.
void SecretsManagerDialog::deleteSecret(const std::string& name) {
    postOnProject<std::vector<std::string>>(
        worker_, path_, this,
        [name](DuckDbManager& db) { return SecretsReferenceScanner::findReferencersForSecret(db, name); },
        [this, name](std::vector<std::string> referrers) { askDelete(name, referrers); },
        [](const DatabaseError&) {});  // the project could not be opened: the flow ends quietly
}

// The deletion sits in the callback given to the question dialog and goes through withDb(), so the
// list is reloaded after it succeeds.
void SecretsManagerDialog::askDelete(const std::string& name, const std::vector<std::string>& referrers) {
    askDestructive(this, QStringLiteral("deleteSecretDialog"), QStringLiteral("Delete Secret"),
                   q(SecretsReferenceScanner::deletionQuestion(name, referrers)), QStringLiteral("Delete"),
                   QStringLiteral("confirmDeleteButton"), [this, name] {
                       const SecretsRepository* repository = &repository_;
                       withDb([repository, name](DuckDbManager& db) { repository->deleteSecret(db, name); },
                              [this](const std::string& message) {
                                  MessageBar::show(this,
                                                   QStringLiteral("Error deleting secret: ") + q(redactSecrets(message)),
                                                   MessageBar::Kind::error);
                              });
                   });
}

// Runs a change on the project and reloads the list once it has succeeded. On failure it only
// calls failed with the raw message, so each caller must redact it before showing it. The bool
// carries no information; it is there because the posted step has to return a result.
void SecretsManagerDialog::withDb(std::function<void(DuckDbManager&)> action,
                                  std::function<void(const std::string&)> failed) {
    postOnProject<bool>(
        worker_, path_, this,
        [action = std::move(action)](DuckDbManager& db) {
            action(db);
            return true;
        },
        [this](bool) { reload(); }, [failed = std::move(failed)](const DatabaseError& error) { failed(error.message); });
}

}  // namespace fernhollow::ui
