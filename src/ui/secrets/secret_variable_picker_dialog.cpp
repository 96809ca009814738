/*
 * Loads the rows of variables and secrets for a project and lets the user search them and pick
 * one. The constructor builds three pages, shows the spinner and posts the load; the answer stores
 * rows or an error and renders again. Typing in the search box refilters the rows already in
 * memory, without going back to the database. A pick stores the placeholder and accepts the
 * dialog, and the free function at the end passes it to the caller's callback.
 */
#include "ui/secrets/secret_variable_picker_dialog.h"
#include "ui/shell/qt_text.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/secrets/secret_redaction.h"
#include "core/utils/data_protection.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/secrets/project_step.h"
#include "ui/shell/busy_spinner.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

// These values are used as page indexes, so they must follow the order in which the constructor
// adds the pages to the stack.
enum PickerPage { pickerLoadingPage, pickerErrorPage, pickerListPage };
// A heading item sets only headingRole. On ordinary rows that role is unset and reads as false,
// which is how painting and picking tell the two apart.
enum Role { insertTextRole = Qt::UserRole + 1, detailRole, headingRole };


// Rows as a title over a grey detail line; group headings in bold.
class PickRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The extra pixels must fit the offsets used in paint(). With a title height of 20 and a
    // detail height of 14 the row is 52 high: the title starts at 8, the detail at 29, and 9
    // pixels remain below.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QFontMetrics title(Theme::font(TextStyle::bodyLarge));
        if (index.data(headingRole).toBool()) return {option.rect.width(), title.height() + 16};
        const QFontMetrics detail(Theme::font(TextStyle::bodySmall));
        return {option.rect.width(), title.height() + detail.height() + 18};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto& theme = Theme::instance();
        painter->save();
        const QRect r = option.rect.adjusted(12, 0, -12, 0);
        if (index.data(headingRole).toBool()) {
            QFont font = Theme::font(TextStyle::titleSmall);
            font.setBold(true);
            painter->setFont(font);
            painter->setPen(theme.color(ColorRole::onSurface));
            // Cutting 8 pixels off the top moves the centred text down by 4, so the heading sits
            // nearer to the rows it introduces.
            painter->drawText(r.adjusted(0, 8, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
            painter->restore();
            return;
        }
        if (option.state & QStyle::State_MouseOver) painter->fillRect(option.rect, theme.color(ColorRole::surfaceVariant));
        const QFont titleFont = Theme::font(TextStyle::bodyLarge);
        const QFont detailFont = Theme::font(TextStyle::bodySmall);
        const int titleHeight = QFontMetrics(titleFont).height();
        painter->setFont(titleFont);
        painter->setPen(theme.color(ColorRole::onSurface));
        const QRect titleRect(r.left(), r.top() + 8, r.width(), titleHeight);
        // Painted from insertTextRole and cut with an ellipsis at the row width; the full label is
        // in the tooltip.
        painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(titleFont).elidedText(index.data(insertTextRole).toString(), Qt::ElideRight, r.width()));
        painter->setFont(detailFont);
        painter->setPen(theme.color(ColorRole::onSurfaceVariant));
        const QRect detailRect(r.left(), titleRect.bottom() + 2, r.width(), QFontMetrics(detailFont).height());
        painter->drawText(detailRect, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(detailFont).elidedText(index.data(detailRole).toString(), Qt::ElideRight, r.width()));
        painter->restore();
    }
};

}  // namespace

SecretAwareVariablePickerDialog::SecretAwareVariablePickerDialog(DatabaseWorker& worker, const QString& projectPath,
                                                                 QWidget* parent)
    : QDialog(parent), repository_(DpapiSecretEncryption::instance()) {
    auto* column = beginDialog(this, QStringLiteral("secretVariablePickerDialog"),
                               QStringLiteral("Insert variable or secret"));
    pages_ = new QStackedWidget(this);
    pages_->setFixedSize(560, 460);

    auto* loading = new QWidget(pages_);
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new BusySpinner(36, loading), 0, Qt::AlignCenter);
    pages_->addWidget(loading);

    errorLabel_ = new QLabel(pages_);
    errorLabel_->setObjectName(QStringLiteral("pickerLoadError"));
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setWordWrap(true);
    errorLabel_->setProperty("textRole", QStringLiteral("error"));
    pages_->addWidget(errorLabel_);

    auto* listPane = new QWidget(pages_);
    auto* listColumn = new QVBoxLayout(listPane);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(8);
    search_ = new QLineEdit(listPane);
    search_->setObjectName(QStringLiteral("pickerSearchEdit"));
    search_->setPlaceholderText(QStringLiteral("Search\u2026"));
    search_->addAction(IconFont::icon(QStringLiteral("search"), Theme::instance().color(ColorRole::onSurfaceVariant), 20),
                       QLineEdit::LeadingPosition);
    listColumn->addWidget(search_);
    auto* note = new QLabel(
        QStringLiteral("Secrets insert as {{SECRET.Name.Field}} \u2014 values stay hidden until import runs."), listPane);
    note->setObjectName(QStringLiteral("pickerNote"));
    note->setProperty("textRole", QStringLiteral("secondary"));
    note->setFont(Theme::font(TextStyle::bodySmall));
    note->setWordWrap(true);
    listColumn->addWidget(note);
    list_ = new QListWidget(listPane);
    list_->setObjectName(QStringLiteral("pickerList"));
    list_->setItemDelegate(new PickRowDelegate(list_));
    list_->setMouseTracking(true);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setUniformItemSizes(false);
    listColumn->addWidget(list_, 1);
    noRows_ = new QLabel(listPane);
    noRows_->setObjectName(QStringLiteral("pickerNoRows"));
    noRows_->setAlignment(Qt::AlignCenter);
    noRows_->setProperty("textRole", QStringLiteral("secondary"));
    listColumn->addWidget(noRows_, 1);
    pages_->addWidget(listPane);
    column->addWidget(pages_);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("flat", true);
    cancel->setAutoDefault(false);
    row->addWidget(cancel);
    column->addLayout(row);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(search_, &QLineEdit::textChanged, this, &SecretAwareVariablePickerDialog::fillList);
    // Headings are enabled items, so they send these signals too; the role check keeps them from
    // closing the dialog. itemClicked covers the mouse and itemActivated the Enter key.
    const auto pick = [this](QListWidgetItem* item) {
        if (item && !item->data(headingRole).toBool()) choose(item->data(insertTextRole).toString());
    };
    connect(list_, &QListWidget::itemClicked, this, pick);
    connect(list_, &QListWidget::itemActivated, this, pick);

    // loading_ starts as true, so this first call shows the spinner page until the posted load
    // answers.
    render();
    const SecretsRepository* repository = &repository_;
    postOnProject<std::vector<SecretPickRow>>(
        worker, projectPath.trimmed().toStdString(), this,
        [repository](DuckDbManager& db) { return SecretPickerRows::load(db, *repository); },
        [this](std::vector<SecretPickRow> rows) {
            rows_ = std::move(rows);
            loading_ = false;
            render();
            emit loaded();
        },
        [this](const DatabaseError& error) {
            // Redacted before it is stored, so both the error page and errorText() get the
            // redacted message.
            error_ = redactSecrets(error.message);
            loading_ = false;
            render();
            emit loaded();
        });
}

// Loading wins over an error, and an error over the list. The search field gets the focus only
// once the list page is up, so typing can start without a click.
void SecretAwareVariablePickerDialog::render() {
    if (loading_) {
        pages_->setCurrentIndex(pickerLoadingPage);
    } else if (error_) {
        errorLabel_->setText(QStringLiteral("Could not load list:\n") + q(*error_));
        pages_->setCurrentIndex(pickerErrorPage);
    } else {
        fillList();
        pages_->setCurrentIndex(pickerListPage);
        search_->setFocus();
    }
}

// Runs after a load and on each change of the search text. It rebuilds the whole list from rows_,
// which stays unfiltered, so deleting characters brings rows back.
void SecretAwareVariablePickerDialog::fillList() {
    const QString query = search_->text();
    const auto shown = SecretPickerRows::filter(rows_, query.toStdString());
    list_->clear();
    // Points at the group of the last heading, inside shown, which outlives the loop. Rows with
    // groups A, A, B get headings before the first and the third. A group that came back after
    // another would get a second heading, so rows of one group need to be adjacent.
    const std::string* group = nullptr;
    for (const auto& row : shown) {
        if (!group || *group != row.group) {
            auto* heading = new QListWidgetItem(q(row.group), list_);
            heading->setData(headingRole, true);
            // Enabled but not selectable, so a heading is drawn as normal text and cannot become
            // the selected row.
            heading->setFlags(Qt::ItemIsEnabled);
            group = &row.group;
        }
        // Giving list_ as the parent appends the item at once and hands it over to the list, which
        // deletes it on clear().
        auto* item = new QListWidgetItem(q(row.insertText), list_);
        item->setData(insertTextRole, q(row.insertText));
        item->setData(detailRole, q(row.detail));
        item->setToolTip(q(row.label));
    }
    const bool none = shown.empty();
    list_->setVisible(!none);
    noRows_->setVisible(none);
    // A search of only spaces counts as no search for this message, so it does not say "No
    // matches."
    noRows_->setText(query.trimmed().isEmpty() ? QStringLiteral("No variables or secrets found.")
                                               : QStringLiteral("No matches."));
}

void SecretAwareVariablePickerDialog::choose(const QString& insertText) {
    // Set before accept(), because accept() emits finished and the handler there reads chosen().
    chosen_ = insertText;
    accept();
}

void showSecretAwareVariablePickerDialog(QWidget* parent, DatabaseWorker& worker, const QString& projectPath,
                                         std::function<void(std::optional<QString>)> done) {
    auto* dialog = new SecretAwareVariablePickerDialog(worker, projectPath, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // finished comes for a pick as well as for Cancel and Escape, so the callback hears of each
    // outcome. Deletion on close is deferred to the event loop, so the dialog can still be read
    // here.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int code) {
        if (!done) return;
        if (code == QDialog::Accepted) {
            done(dialog->chosen());
        } else {
            done(std::nullopt);
        }
    });
    // Returns at once and does not wait for the user; the caller learns the choice only through
    // the callback.
    dialog->open();
}

}  // namespace fernhollow::ui
