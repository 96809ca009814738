/*
 * Builds the shared widgets of the import wizard pages and the small models and helpers behind
 * them. The cards are laid out by one helper, which also restyles them when the theme changes.
 * User edits go through callbacks that write into a column model and then ask the page to redraw,
 * while the show functions push model state back into the widgets without reporting it as an edit.
 * Preview cells pass through the table writer's conversion first, so a preview matches what an
 * import would store. Column models are held by reference and must outlive the widgets bound to
 * them.
 */
#include "ui/importers/import_wizard_parts.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLayout>
#include <QLineEdit>
#include <QTableView>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/utils/config_text.h"
#include "ui/dialogs/choice_dialog.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {
// Widths in pixels. Two panes of 200 and a divider of 8 give 408, the narrowest width at which
// ImportSplitPanes still shows its divider.
constexpr int kDivider = 8;
constexpr int kMinPane = 200;
}  // namespace

QColor importWizardCanvasColor() {
    const Theme& theme = Theme::instance();
    QColor tint = theme.color(ColorRole::secondaryContainer);
    // A theme may leave the container colour unset or fully transparent; the plain secondary
    // colour then supplies the tint.
    if (!tint.isValid() || tint.alpha() == 0) tint = theme.color(ColorRole::secondary);
    const QColor surface = theme.color(ColorRole::surface);
    const double a = theme.isDark() ? 0.22 : 0.3;
    // The cast cuts off the fraction, so adding 0.5 first rounds to the nearest whole channel
    // value.
    auto mix = [a](int over, int under) { return static_cast<int>(over * a + under * (1.0 - a) + 0.5); };
    return QColor(mix(tint.red(), surface.red()), mix(tint.green(), surface.green()), mix(tint.blue(), surface.blue()));
}

namespace {

// The selector names the object because a style sheet also reaches child widgets, and QLabel is
// itself a QFrame: without the name each label in the card would get a border and background of
// its own.
void styleImportWizardCard(QFrame* card) {
    card->setStyleSheet("QFrame#importWizardCard { background: " + Theme::css(Theme::instance().color(ColorRole::card)) +
                        "; border: 1px solid " + Theme::css(Theme::instance().color(ColorRole::outlineVariant)) +
                        "; border-radius: 8px; }");
}

void styleImportWizardFieldLabel(QLabel* label) {
    label->setStyleSheet("color: " + Theme::css(Theme::instance().color(ColorRole::onSurfaceVariant)) + ";");
}

// Turns an existing frame into a card, so subclasses can pass themselves from their constructors.
// The returned layout belongs to the card. Renaming the card afterwards would detach it from its
// style rule.
QVBoxLayout* makeCard(QFrame* card) {
    // The style rule matches on this name, so it is set before the style sheet.
    card->setObjectName("importWizardCard");
    styleImportWizardCard(card);
    // A wizard stays open across a theme switch: its cards follow like the rest of the page.
    QObject::connect(&Theme::instance(), &Theme::changed, card, [card] { styleImportWizardCard(card); });
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(12, 10, 12, 10);
    inner->setSpacing(6);
    return inner;
}

}  // namespace

// The card has no parent yet: the caller has to add it to a layout or delete it. `layout` is
// written unconditionally and must not be null.
QFrame* importWizardCard(QVBoxLayout** layout) {
    auto* card = new QFrame;
    *layout = makeCard(card);
    return card;
}

QLabel* importWizardPaneTitle(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = Theme::font(TextStyle::titleLarge);
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The label is the context object of the theme connection, so the connection ends with the label
// and the lambda never sees a deleted one. The font is set once; a theme change reapplies the
// colour alone.
QLabel* importWizardFieldLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(Theme::font(TextStyle::bodySmall));
    styleImportWizardFieldLabel(label);
    QObject::connect(&Theme::instance(), &Theme::changed, label, [label] { styleImportWizardFieldLabel(label); });
    return label;
}

QToolButton* importWizardFolderButton(const QString& tooltip, const QString& objectName) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    // Sets the first icon as well as the state, since the icon is drawn nowhere else.
    setImportWizardFolderMissing(button, false);
    return button;
}

// The icon is drawn in one fixed colour, so changing state means making a new icon. The "missing"
// property keeps the state readable from outside, as the button has no other record of it.
void setImportWizardFolderMissing(QToolButton* button, bool missing) {
    const Theme& theme = Theme::instance();
    button->setIcon(IconFont::icon("folder_open", theme.color(missing ? ColorRole::error : ColorRole::primary), 22));
    button->setProperty("missing", missing);
}

// The field is returned for the caller to read and connect, but it belongs to the card, which goes
// to the parent widget of `layout`.
QLineEdit* addImportTableNameCard(QVBoxLayout* layout, const QString& objectName, const QString& placeholder) {
    QVBoxLayout* inner = nullptr;
    auto* card = importWizardCard(&inner);
    inner->addWidget(importWizardFieldLabel("Table name"));
    auto* field = new QLineEdit;
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    inner->addWidget(field);
    layout->addWidget(card);
    return field;
}

// The counts label starts out blank; ImportColumnsPane fills it through showCounts once there are
// rows and columns to count.
QLabel* addImportPreviewHeading(QVBoxLayout* layout, const QString& title, const QString& countsObjectName) {
    auto* row = new QHBoxLayout;
    auto* heading = new QLabel(title);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    row->addWidget(heading);
    // The stretch takes up the spare width and so pushes the counts to the right edge.
    row->addStretch(1);
    auto* counts = importWizardFieldLabel(QString());
    counts->setObjectName(countsObjectName);
    row->addWidget(counts);
    layout->addLayout(row);
    return counts;
}

// Returns at once: open() does not wait, and `chosen` runs later from the dialog's signal.
// Cancelling calls nothing.
void openImportFileChooser(QWidget* page, const QString& title, const QString& filter, const QString& objectName,
                           std::function<void(const std::string&)> chosen) {
    auto* chooser = new QFileDialog(page, title, QString(), filter);
    chooser->setObjectName(objectName);
    chooser->setOption(QFileDialog::DontUseNativeDialog, true);
    chooser->setFileMode(QFileDialog::ExistingFile);
    // Nobody keeps a pointer to the dialog, so it has to delete itself when it closes.
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    // With `page` as the context object, the callback is dropped if the page is destroyed before a
    // file is picked.
    QObject::connect(chooser, &QFileDialog::fileSelected, page, [chosen = std::move(chosen)](const QString& file) {
        // Trimming serves the blank test alone; the path is handed on exactly as selected, since
        // spaces can be part of a file name.
        if (!file.trimmed().isEmpty()) chosen(file.toStdString());
    });
    chooser->open();
}

void showImportWizardNotice(QWidget* page, const QString& text) {
    MessageBar::show(page, text, MessageBar::Kind::warning, 4000);
}

// Accepts a null page and a window without a bar. The kind is checked so that an error bar from
// showImportWizardFailure stays up.
void dismissImportWizardNotice(QWidget* page) {
    MessageBar* bar = page ? MessageBar::current(page->window()) : nullptr;
    if (bar && bar->kind() == MessageBar::Kind::warning) bar->hide();
}

void showImportWizardFailure(QWidget* page, const QString& text) {
    MessageBar::show(page, text, MessageBar::Kind::error, 60000);
}

// Each edit runs in a fixed order: try the rename, update the message bar, remember the outcome,
// then redraw. `rename` returns nothing on success and the reason on refusal.
void bindImportColumnRenames(ImportPreviewTable* table, QWidget* page,
                             std::function<std::optional<std::string>(std::size_t, const std::string&)> rename,
                             std::function<void()> redraw) {
    // Shared because the lambda's copied captures are const, yet the text must be changed and kept
    // from one edit to the next. It is freed with the connection.
    auto refusedText = std::make_shared<QString>();  // the last refusal shown, hidden once a name is taken
    // Captures by copy, so both callbacks live as long as the connection; whatever they refer to
    // must live as long too.
    QObject::connect(table, &ImportPreviewTable::nameEdited, page, [=](int column, const QString& name) {
        const auto refused = rename(static_cast<std::size_t>(column), name.toStdString());
        MessageBar* shown = MessageBar::current(page->window());
        if (refused) {
            showImportWizardFailure(page, QString::fromStdString(*refused));
        } else if (shown && shown->isVisible() && shown->text() == *refusedText) {
            // Reached only when the visible bar still holds the remembered refusal. A different
            // message that has replaced it since is left alone.
            shown->hide();  // the name it refused is mended
        }
        *refusedText = refused ? QString::fromStdString(*refused) : QString();
        // Runs after a refusal too, so the table is drawn again from the caller's data whether or
        // not the typed name was taken.
        redraw();
    });
}

// Opens the question and returns; the answer arrives later through the dialog's finished signal.
// The saved types are already in place when this is asked, so keeping them needs no callback.
void askAboutChangedImportColumns(QWidget* page, const std::string& source, const std::vector<std::string>& changes,
                                  std::function<void()> useProposals) {
    // The values start at 300, clear of QDialog's own results 0 (rejected) and 1 (accepted), so
    // closing the dialog another way cannot be taken for one of these answers.
    enum Answer { keepSaved = 300, useProposed };
    std::string listed;
    // The separator goes before each entry but the first: two changes "a" and "b" give "a; b".
    for (const std::string& change : changes) listed += (listed.empty() ? "" : "; ") + change;
    const QString text = QString::fromStdString("The columns of " + source + " no longer match the saved import: " +
                                                listed + ".\n\nThe saved types were applied to the columns of the same "
                                                         "name only. Keep them, or use the types proposed for the "
                                                         "columns as they are now?");
    auto* question = new ChoiceDialog(QStringLiteral("Columns changed"), text,
                                      {{QStringLiteral("Use proposed types"), useProposed, false,
                                        QStringLiteral("importColumnsUseProposed")},
                                       {QStringLiteral("Keep saved types"), keepSaved, true,
                                        QStringLiteral("importColumnsKeepSaved")}},
                                      keepSaved, page);
    question->setObjectName(QStringLiteral("importColumnsChanged"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    // A wrapped text of several lines: the height it needs at the width it gets, not one guessed.
    question->setFixedWidth(560);
    // Forces the layout to run now. Before that the text label does not yet have the width that
    // the fixed dialog width leaves it, and the height measured below would be for the wrong
    // width.
    if (question->layout()) question->layout()->activate();
    // The label is found by its object name inside ChoiceDialog; if that name changes there, this
    // step is skipped and the dialog keeps its ordinary height.
    if (auto* body = question->findChild<QLabel*>(QStringLiteral("dialogText"))) {
        body->setMinimumHeight(body->heightForWidth(body->width()));
        question->adjustSize();
    }
    // Acts on 301 (use proposed) alone. An answer of 300, or a dialog dismissed with 0, leaves the
    // saved types as they are.
    QObject::connect(question, &QDialog::finished, page, [useProposals = std::move(useProposals)](int answer) {
        if (answer == useProposed && useProposals) useProposals();
    });
    question->open();
}

// A plain QLabel without word wrap asks for the full width of its text, which would keep a long
// name from shrinking. Four average characters let the layout squeeze it; the height stays
// QLabel's own.
QSize ImportElidedLabel::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 4, QLabel::minimumSizeHint().height()};
}

// Draws the text itself instead of calling QLabel's painting, so text() keeps the full string
// while the screen shows the cut one. The text is drawn plain: markup in it would appear as
// written.
void ImportElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    painter.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

// The folder line is created only when there is a hint, and a null folderName_ later tells setPath
// to leave that line out.
ImportFileBox::ImportFileBox(const QString& prefix, const QString& folderTooltip, const QString& emptyHint,
                             QWidget* parent)
    : QFrame(parent), emptyHint_(emptyHint) {
    auto* layout = makeCard(this);
    row_ = new QHBoxLayout;
    auto* column = new QVBoxLayout;
    column->addWidget(importWizardFieldLabel("File"));
    name_ = new ImportElidedLabel;
    name_->setObjectName(prefix + "FileName");
    name_->setMinimumWidth(40);
    column->addWidget(name_);
    if (!emptyHint.isEmpty()) {
        folderName_ = new ImportElidedLabel;
        folderName_->setFont(Theme::font(TextStyle::bodySmall));
        folderName_->setStyleSheet("color: " + Theme::css(Theme::instance().color(ColorRole::onSurfaceVariant)) + ";");
        folderName_->setObjectName(prefix + "FolderName");
        folderName_->setMinimumWidth(40);
        column->addWidget(folderName_);
    }
    // The text column takes the spare width and the button keeps its own. addBeside uses the same
    // stretch of 1, so file and extra controls share the space evenly.
    row_->addLayout(column, 1);
    folder_ = importWizardFolderButton(folderTooltip, prefix + "FileFolder");
    row_->addWidget(folder_, 0, Qt::AlignVCenter);
    layout->addLayout(row_);
    // Comes last because setPath touches the name, the folder line and the button, which must all
    // exist by then.
    setPath({});
}

// The row takes over `layout` and its widgets get this box as parent. Each call appends another
// group at the right end.
void ImportFileBox::addBeside(QLayout* layout) {
    row_->addSpacing(12);
    row_->addLayout(layout, 1);
}

// Splits at the last slash of either kind, so Windows paths work too. "/data/in/a.csv" is cut at
// index 8 into folder "/data/in" and name "a.csv"; a path without a slash is all name and leaves
// the folder line blank. An empty path switches to the "no file" look.
void ImportFileBox::setPath(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    const QString name = QString::fromStdString(cut == std::string::npos ? path : path.substr(cut + 1));
    QFont font = name_->font();
    font.setBold(path.empty());
    name_->setFont(font);
    name_->setText(path.empty() ? QStringLiteral("No file selected") : name);
    // Clearing the style sheet is what removes the red left from the empty state.
    name_->setStyleSheet(path.empty() ? "color: " + Theme::css(Theme::instance().color(ColorRole::error)) + ";" : QString());
    // The label may be cut with an ellipsis, so the tooltip carries the whole path.
    name_->setToolTip(QString::fromStdString(path));
    if (folderName_) {
        const QString folder = QString::fromStdString(cut == std::string::npos ? std::string() : path.substr(0, cut));
        folderName_->setText(path.empty() ? emptyHint_ : folder);
        folderName_->setToolTip(folderName_->text());
    }
    setImportWizardFolderMissing(folder_, path.empty());
}

// The order of the three addWidget calls fixes the page numbers that showState uses: 0 for the
// progress bar, 1 for the placeholder, 2 for the content. The stack becomes the owner of
// `content`. Page 0 shows until the first showState, as a stack starts on the first page added.
ImportPreviewArea::ImportPreviewArea(const QString& placeholder, QWidget* content, QWidget* parent) : QStackedWidget(parent) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    auto* progress = new QProgressBar;
    progress->setObjectName("importWizardLoading");
    // An empty range makes Qt show a busy indicator instead of a percentage.
    progress->setRange(0, 0);
    layout->addStretch(1);
    layout->addWidget(progress);
    layout->addStretch(1);
    addWidget(holder);
    auto* text = new QLabel(placeholder);
    text->setObjectName("importWizardPlaceholder");
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    addWidget(text);
    addWidget(content);
}

// Loading wins over content, so old content is covered while new data is on its way.
void ImportPreviewArea::showState(bool loading, bool hasContent) { setCurrentIndex(loading ? 0 : hasContent ? 2 : 1); }

// The typed text and the two buttons report through the same signal, `edited`, so a page needs a
// single connection.
ImportIgnoreLinesRow::ImportIgnoreLinesRow(const QString& prefix, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    field_ = new QLineEdit("0");
    field_->setObjectName(prefix + "IgnoreRows");
    field_->setPlaceholderText("0");
    // The upper bound has to match kMaxLines. The validator limits typing but still lets the field
    // be emptied, and it does not check text set from code, so step handles both cases itself.
    field_->setValidator(new QIntValidator(0, 999999, field_));
    field_->setMaximumWidth(120);
    row->addWidget(field_);
    const Theme& theme = Theme::instance();
    struct Step {
        const char* name;
        const char* tooltip;
        const char* glyph;
        ColorRole color;
        int delta;
    };
    for (const Step& step : {Step{"IgnoreMore", "Increase rows to skip", "add_circle", ColorRole::success, 1},
                             Step{"IgnoreFewer", "Decrease rows to skip", "remove_circle", ColorRole::error, -1}}) {
        auto* button = new QToolButton;
        button->setObjectName(prefix + step.name);
        button->setToolTip(step.tooltip);
        button->setIcon(IconFont::icon(step.glyph, theme.color(step.color), 22));
        button->setAutoRaise(true);
        row->addWidget(button);
        // The delta is copied because `step` ends with the loop pass. That loop variable also
        // hides the method of the same name, hence this->step.
        connect(button, &QToolButton::clicked, this, [this, delta = step.delta] { this->step(delta); });
    }
    row->addStretch(1);
    // textEdited fires for the user's typing and not for setText on the field, which is what lets
    // setText below stay silent.
    connect(field_, &QLineEdit::textEdited, this, &ImportIgnoreLinesRow::edited);
}

// Leaves an equal text alone, because rewriting it would move the cursor to the end while the user
// is typing and the model's value is shown back.
void ImportIgnoreLinesRow::setText(const std::string& text) {
    if (field_->text().toStdString() != text) field_->setText(QString::fromStdString(text));
}

// A text that is not a count counts as 0; a count past the largest as the largest.
void ImportIgnoreLinesRow::step(int delta) {
    // From "12" a plus gives "13"; from an empty field a plus gives "1" and a minus changes
    // nothing.
    const QString text = field_->text().trimmed();
    const bool digits = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    // More than six characters goes straight to the limit without being parsed, so toInt never
    // sees a number too large for an int.
    const int current = !digits ? 0 : text.size() > 6 ? kMaxLines : std::min(text.toInt(), kMaxLines);
    const int next = std::clamp(current + delta, 0, kMaxLines);
    // A minus at 0 returns without a signal. A plus at the limit still goes on and reports the
    // unchanged count.
    if (next == current && delta < 0) return;
    field_->setText(QString::number(next));
    // Setting the field from code does not raise textEdited, so the change is reported by hand.
    emit edited(field_->text());
}

// The position in this list doubles as the picker index: showColumns searches it for a column's
// type and columnTypeLabels builds its labels in the same order, so numeric is index 1 in both.
const std::vector<ImportColumnKind>& importWizardColumnTypes() {
    static const std::vector<ImportColumnKind> types = {ImportColumnKind::stringType, ImportColumnKind::numeric,
                                                        ImportColumnKind::date, ImportColumnKind::dateTime,
                                                        ImportColumnKind::ignore};
    return types;
}

void showImportSheetChoice(QComboBox* sheets, const std::vector<std::string>& names,
                           const std::optional<std::string>& selected, const std::vector<std::string>& hidden) {
    // Clearing, filling and selecting each change the current index; blocked signals keep a page
    // from taking that for a choice by the user.
    const QSignalBlocker block(sheets);
    sheets->clear();
    for (const auto& sheet : names) {
        const bool isHidden = std::find(hidden.begin(), hidden.end(), sheet) != hidden.end();
        const QString name = QString::fromStdString(sheet);
        // The visible text may carry the "(hidden)" suffix, so code should read the item's data to
        // get the real sheet name.
        sheets->addItem(isHidden ? name + " (hidden)" : name, name);
    }
    // A selected name missing from the list gives -1 and leaves the box without a choice. With no
    // selection given, the first item added stays current.
    if (selected) sheets->setCurrentIndex(sheets->findData(QString::fromStdString(*selected)));
    sheets->setEnabled(sheets->count() > 0);
}

// Each handler writes the model before calling `changed`, so the callback already sees the new
// value. The reference to the model is kept for the card's whole life.
ImportSheetOptionsCard::ImportSheetOptionsCard(const QString& prefix, ExcelImportColumnModel& model,
                                               std::function<void()> changed, QLabel* note, QWidget* parent)
    : QFrame(parent), model_(model) {
    auto* layout = makeCard(this);
    auto* optionsRow = new QHBoxLayout;
    header_ = new QCheckBox("Use first line as header");
    header_->setObjectName(prefix + "Header");
    optionsRow->addWidget(header_, 1);
    auto* ignoreColumn = new QVBoxLayout;
    auto* ignoreLabel = new QHBoxLayout;
    ignoreLabel->addWidget(importWizardFieldLabel("Ignore lines"));
    if (note) ignoreLabel->addWidget(note);
    ignoreLabel->addStretch(1);
    ignoreColumn->addLayout(ignoreLabel);
    ignoreRows_ = new ImportIgnoreLinesRow(prefix);
    ignoreColumn->addWidget(ignoreRows_);
    optionsRow->addLayout(ignoreColumn, 1);
    layout->addLayout(optionsRow);
    // `clicked` comes from the user and not from setChecked, so showModel cannot set off this
    // handler.
    connect(header_, &QCheckBox::clicked, this, [this, changed](bool on) {
        model_.useFirstRowAsHeader = on;
        changed();
    });
    connect(ignoreRows_, &ImportIgnoreLinesRow::edited, this, [this, changed](const QString& text) {
        model_.ignoreRowsText = text.toStdString();
        changed();
    });
}

// Copies the model into the controls and does not call `changed`; a page can call it from within
// its own redraw without starting a loop.
void ImportSheetOptionsCard::showModel() {
    {
        const QSignalBlocker block(header_);
        header_->setChecked(model_.useFirstRowAsHeader);
    }
    ignoreRows_->setText(model_.ignoreRowsText);
}

ImportRawRowsCard::ImportRawRowsCard(const QString& placeholder, const QString& objectName, QWidget* parent)
    : QFrame(parent) {
    auto* layout = makeCard(this);
    layout->addWidget(importWizardFieldLabel("Raw data (skipped rows shaded)"));
    // Created without a parent: newImportRawRowsView hands the model to the view, which the
    // preview area owns, so model_ stays valid as long as the card's widgets do.
    model_ = new ImportRawRowsModel;
    area_ = new ImportPreviewArea(placeholder, newImportRawRowsView(model_, objectName));
    layout->addWidget(area_, 1);
}

// The rows are copied into the model, so the caller's data may change afterwards. With no rows the
// placeholder shows.
void ImportRawRowsCard::showRows(const std::vector<std::vector<std::string>>& rows, int shaded) {
    model_->reset(rows, shaded);
    area_->showState(false, !rows.empty());
}

// Builds the widgets but connects nothing to a model: bindModel or bindSheetColumns does that, and
// showColumns fills the preview. Until then the area stays on its loading page.
ImportColumnsPane::ImportColumnsPane(const QString& prefix, const QString& title, const QString& placeholder,
                                     QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 0, 8);
    layout->addWidget(importWizardPaneTitle(title));
    tableName_ = addImportTableNameCard(layout, prefix + "TableName", "my_import_table");
    QVBoxLayout* previewLayout = nullptr;
    auto* previewCard = importWizardCard(&previewLayout);
    counts_ = addImportPreviewHeading(previewLayout, "Column preview", prefix + "PreviewCounts");
    preview_ = new ImportPreviewTable;
    area_ = new ImportPreviewArea(placeholder, preview_);
    previewLayout->addWidget(area_, 1);
    layout->addWidget(previewCard, 1);
}

// Both results get one entry per source row with exactly columns.size() cells, so a cell and its
// lost text share the same indexes. Cells beyond the known columns are dropped.
ImportPreviewRowsAsStored importPreviewRowsAsStored(const std::vector<std::vector<std::string>>& rows,
                                                    const std::vector<std::optional<ImportColumn>>& columns) {
    ImportPreviewRowsAsStored out;
    for (const auto& row : rows) {
        auto& cells = out.cells.emplace_back();
        auto& lost = out.lost.emplace_back();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // Rows can be shorter than the column list; the missing cells count as blank.
            const std::string cell = i < row.size() ? row[i] : std::string();
            // A column without a type, such as an ignored one, shows its source text and never
            // counts as lost.
            if (!columns[i]) {
                cells.push_back(cell);
                lost.emplace_back();
                continue;
            }
            const auto stored = importCellTableText(*columns[i], cell);
            cells.push_back(stored.value_or(""));
            // Tells a lost value from a cell that was blank to begin with. If the writer stores
            // nothing for " n/a ", the cell shows empty and `lost` holds "n/a"; a cell of spaces
            // gives no lost text.
            const bool emptied = !stored && !config_text::isBlank(cell);
            lost.push_back(emptied ? QString::fromStdString(config_text::trim(cell)) : QString());
        }
    }
    return out;
}

// Meant to be called once per pane: a second call with `renamable` set would connect a second
// rename handler.
void ImportColumnsPane::bindSheetColumns(ExcelImportColumnModel& model, bool renamable, std::function<void()> changed) {
    // Passes a copy of `changed`, because the original is moved into the rename binding further
    // down.
    bindModel(model, changed);
    // Remembered for showSheetColumns, which marks each column as renamable or not.
    renamable_ = renamable;
    if (!renamable) return;
    bindImportColumnRenames(
        preview_, this,
        [&model](std::size_t column, const std::string& name) { return model.renameColumn(column, name); },
        std::move(changed));
}

void ImportColumnsPane::showSheetColumns(const ExcelImportColumnModel& model, int columnWidth) {
    const std::vector<std::string> headers = model.previewColumnHeaders();  // as the sheet writes them
    std::vector<std::string> names = model.columnNames();
    // Gives names and headers the same length, so headers[i] below is in range for each column
    // shown.
    names.resize(headers.size());
    showColumns(model, names, model.previewRowsAsImported(), columnWidth, [&](std::size_t i, ImportPreviewColumn& column) {
        column.renamable = renamable_;
        // The original header appears only on a renamed column, where the shown name no longer
        // tells which source column is read.
        if (model.isRenamed(i)) column.subtitle = "from \u201c" + QString::fromStdString(headers[i]) + "\u201d";
    });
}

// Looks at the source text, since the stored text is already converted. One matching cell is
// enough; rows too short to have the column are passed over.
bool ImportColumnsPane::anyUtcOffset(const std::vector<std::vector<std::string>>& rows, std::size_t i) {
    return std::any_of(rows.begin(), rows.end(), [i](const std::vector<std::string>& row) {
        return i < row.size() && isoDateTimeOffsetMinutes(config_text::trim(row[i])).has_value();
    });
}

void ImportColumnsPane::showCounts(std::size_t rows, std::size_t columns) {
    counts_->setText(importPreviewCounts(rows, columns));
    // Depends on the columns and not the rows, so a source with headers but no data still shows
    // its column pickers.
    area_->showState(false, columns > 0);
}

QStringList ImportColumnsPane::columnTypeLabels() {
    QStringList labels;
    for (auto type : importWizardColumnTypes()) labels << QString::fromStdString(importColumnKindLabel(type));
    return labels;
}

ImportRecordsPathCard::ImportRecordsPathCard(const QString& objectName,
                                             std::function<void(const std::vector<std::string>&)> chosen, QWidget* parent)
    : QFrame(parent) {
    auto* layout = makeCard(this);
    layout->addWidget(importWizardFieldLabel("Records path"));
    paths_ = new QComboBox;
    paths_->setObjectName(objectName);
    layout->addWidget(paths_);
    // `activated` reports choices by the user and not changes from code. The item's position is
    // the index into options_, so both lists must be filled together.
    connect(paths_, &QComboBox::activated, this, [this, chosen = std::move(chosen)](int index) {
        if (index >= 0 && index < static_cast<int>(options_.size())) chosen(options_[static_cast<std::size_t>(index)]);
    });
}

// Rebuilds the drop-down and the parallel list of paths in one pass, with signals blocked so that
// the refill is not reported as a choice.
void ImportRecordsPathCard::showOptions(const std::vector<JsonDataPathOption>& options, const std::vector<std::string>& shown) {
    setVisible(!options.empty());
    const QSignalBlocker block(paths_);
    paths_->clear();
    options_.clear();
    for (const auto& option : options) {
        paths_->addItem(QString::fromStdString(option.label));
        options_.push_back(option.path);
    }
    // The shown path is matched by its label, as the items hold no path data. When no label
    // matches, the first entry is selected.
    const int index = paths_->findText(QString::fromStdString(formatJsonPathLabel(shown)));
    paths_->setCurrentIndex(index >= 0 ? index : 0);
}

// The caller creates the error label, with its own style and object name, and the card's layout
// takes it in.
ImportRawJsonCard::ImportRawJsonCard(const QString& title, QLabel* errorLabel, const QString& textObjectName,
                                     const QString& placeholder, QWidget* parent)
    : QFrame(parent), error_(errorLabel) {
    auto* layout = makeCard(this);
    auto* heading = new QLabel(title);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    layout->addWidget(error_);
    text_ = new QPlainTextEdit;
    text_->setObjectName(textObjectName);
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setPlaceholderText(placeholder);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    text_->setFont(mono);
    layout->addWidget(text_, 1);
}

void ImportRawJsonCard::showText(const QString& error, const std::string& text) {
    error_->setText(error);
    // Hiding the label rather than blanking it also frees its line in the card.
    error_->setVisible(!error.isEmpty());
    // Setting the text resets the cursor and the scroll position, so an unchanged text is left
    // alone and the reader keeps their place.
    if (text_->toPlainText().toStdString() != text) text_->setPlainText(QString::fromStdString(text));
}

// The preview is handed to the settings even when the document offers no records path; the
// returned path is empty in that case.
std::vector<std::string> takeJsonRecordsPreview(const JsonTabularParseResult& result, JsonImportColumnSettings& settings) {
    const JsonDataPathOption* selected = result.dataPaths.empty() ? nullptr : &result.dataPaths.front();
    // `selected` starts at the first path, which remains the answer when no label matches. The
    // loop does not stop at a match, so among equal labels the last one counts.
    for (const auto& option : result.dataPaths)
        if (option.label == result.selectedLabel) selected = &option;
    settings.setPreview(result.columns, result.rowTexts(), result.stringCells);
    return selected ? selected->path : std::vector<std::string>{};
}

// Replaces everything between beginResetModel and endResetModel, so attached views drop their old
// indexes and never see rows_ and columns_ out of step.
void ImportRawRowsModel::reset(std::vector<std::vector<std::string>> rows, int shaded) {
    beginResetModel();
    rows_ = std::move(rows);
    columns_ = 0;
    // The widest row sets the column count; data() returns blank text for the cells that shorter
    // rows lack.
    for (const auto& row : rows_) columns_ = std::max(columns_, static_cast<int>(row.size()));
    // More lines can be skipped than there are rows in the preview: 10 skipped with 3 rows shades
    // all 3.
    shaded_ = std::clamp(shaded, 0, static_cast<int>(rows_.size()));
    endResetModel();
}

// A table has no child rows, so Qt's model rules ask for 0 under a valid parent; columnCount does
// the same.
int ImportRawRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ImportRawRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

// Colours are read from the theme at each call, so a repaint after a theme switch uses the new
// ones. Rows that are not shaded return nothing for the colour roles and keep the view's defaults.
QVariant ImportRawRowsModel::data(const QModelIndex& index, int role) const {
    if (index.row() >= static_cast<int>(rows_.size())) return {};
    const auto& row = rows_[static_cast<std::size_t>(index.row())];
    const Theme& theme = Theme::instance();
    const bool shaded = index.row() < shaded_;
    if (role == Qt::DisplayRole)
        return index.column() < static_cast<int>(row.size()) ? QString::fromStdString(row[static_cast<std::size_t>(index.column())])
                                                             : QString();
    if (role == Qt::BackgroundRole && shaded) return theme.color(ColorRole::surfaceVariant);
    if (role == Qt::ForegroundRole && shaded) {
        QColor dim = theme.color(ColorRole::onSurface);
        // Fades the normal text colour to 38 percent opacity, so skipped lines stay readable but
        // step back.
        dim.setAlphaF(0.38);
        return dim;
    }
    return {};
}

QTableView* newImportRawRowsView(ImportRawRowsModel* model, const QString& objectName) {
    auto* view = new QTableView;
    view->setObjectName(objectName);
    view->setModel(model);
    // setModel does not take ownership, so the model is parented to the view here and is deleted
    // with it.
    model->setParent(view);
    view->setWordWrap(false);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    // Widths follow the content; the precision set next limits how many rows are measured for
    // that.
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->horizontalHeader()->setResizeContentsPrecision(200);  // many skipped lines stay cheap
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    view->setFont(mono);
    return view;
}

ImportPaneDivider::ImportPaneDivider(QWidget* parent) : QWidget(parent), tooltipTimer_(new QTimer(this)) {
    setObjectName("importPaneDivider");
    setCursor(Qt::SplitHCursor);
    tooltipTimer_->setSingleShot(true);
    tooltipTimer_->setInterval(kTooltipDelayMs);
    // The tooltip appears at the pointer's position when the timer ends, which may differ from
    // where it entered. hovered_ is checked again so none appears once the pointer has left.
    connect(tooltipTimer_, &QTimer::timeout, this, [this] {
        if (hovered_) QToolTip::showText(QCursor::pos(), QString::fromUtf8(kTooltip), this);
    });
}

// Centres the grip: in a divider 8 wide and 600 high it starts at x = (8 - 2) / 2 = 3 and y = (600
// - 40) / 2 = 280.
QRect ImportPaneDivider::gripRect() const {
    return {(width() - kGripWidth) / 2, (height() - kGripHeight) / 2, kGripWidth, kGripHeight};
}

// True from the pointer's entry until the delay ends, the pointer leaves or a press cancels it.
bool ImportPaneDivider::tooltipPending() const { return tooltipTimer_->isActive(); }

void ImportPaneDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(gripRect(), Theme::instance().color(ColorRole::outline));
}

void ImportPaneDivider::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    tooltipTimer_->start();
    QWidget::enterEvent(event);
}

void ImportPaneDivider::leaveEvent(QEvent* event) {
    hovered_ = false;
    cancelTooltip();
    QWidget::leaveEvent(event);
}

// Covers both stages: the stopped timer keeps a waiting tooltip from appearing, and hideText
// removes one already shown. After a press, the pointer has to enter again before the timer
// restarts.
void ImportPaneDivider::cancelTooltip() {
    tooltipTimer_->stop();
    QToolTip::hideText();
}

// Takes both panes as children, so they are deleted with this widget. They are positioned by
// place(), not by a layout, and the first resize event gives them their geometry.
ImportSplitPanes::ImportSplitPanes(QWidget* left, QWidget* right, QWidget* parent)
    : QWidget(parent), left_(left), right_(right), divider_(new ImportPaneDivider(this)) {
    left_->setParent(this);
    right_->setParent(this);
    // The divider does not handle dragging itself; its mouse events are picked up in eventFilter
    // here.
    divider_->installEventFilter(this);
}

void ImportSplitPanes::dragBy(double dx, double width) {
    if (width <= 0) return;
    const double low = kMinPane / width;
    const double high = 1.0 - kMinPane / width;
    // At 400 or less the two minimum widths leave no room to move, and std::clamp needs its lower
    // bound not to exceed the upper.
    if (!(low < high)) return;
    fraction_ = std::clamp(fraction_ + dx / width, low, high);
    place();
}

void ImportSplitPanes::resizeEvent(QResizeEvent*) { place(); }

bool ImportSplitPanes::eventFilter(QObject* watched, QEvent* event) {
    if (watched == divider_) {
        if (event->type() == QEvent::MouseButtonPress) {
            divider_->cancelTooltip();
            // Screen coordinates are used because the divider moves under the pointer during a
            // drag, which would shift positions measured relative to it.
            pressX_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint().x();
            return true;
        }
        if (event->type() == QEvent::MouseMove && (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
            const int x = static_cast<QMouseEvent*>(event)->globalPosition().toPoint().x();
            // Passes the same width that place() divides, so the divider moves pixel for pixel
            // with the pointer.
            dragBy(x - pressX_, width() - kDivider);
            // Each move is measured from the previous one, as dragBy adds dx to the current
            // fraction.
            pressX_ = x;
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Works from the current size and fraction_ without changing the fraction, so narrowing the window
// and widening it again brings back the user's split.
void ImportSplitPanes::place() {
    const int w = width();
    const int h = height();
    if (w < 2 * kMinPane + kDivider) {
        // At a width of 300 each pane gets (300 - 8) / 2 = 146 and the right one starts at 154,
        // which leaves the divider's gap empty.
        const int half = (w - kDivider) / 2;
        divider_->hide();
        left_->setGeometry(0, 0, half, h);
        right_->setGeometry(w - half, 0, half, h);
        return;
    }
    const int usable = w - kDivider;
    // The equal split covers a usable width of exactly 400, where each pane gets its minimum. At
    // 1000 with a fraction of 0.5 the left pane gets 500 and the right one starts at 508.
    const int leftWidth = usable <= 2 * kMinPane ? usable / 2
                                                 : std::clamp(static_cast<int>(fraction_ * usable), kMinPane, usable - kMinPane);
    left_->setGeometry(0, 0, leftWidth, h);
    divider_->setGeometry(leftWidth, 0, kDivider, h);
    divider_->show();
    // The right pane takes whatever remains, so no pixel is lost to rounding of the left width.
    right_->setGeometry(leftWidth + kDivider, 0, w - leftWidth - kDivider, h);
}

}  // namespace fernhollow::ui

namespace fernhollow::ui {

QLabel* importWholeSheetLabel(const char* objectName) {
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Returns an empty text when there is neither a profile nor a note.
QString wholeSheetNotesText(const ExcelImportColumnModel& model) {
    QString text;
    if (model.profile) {
        text = QString::fromStdString("Whole sheet checked: " + std::to_string(model.profile->lastRow) + " rows, " +
                                      std::to_string(model.profile->width) + " columns.");
    }
    // The line break goes before a note only if there is text already, so the result never starts
    // with an empty line when the profile is absent.
    for (const std::string& note : model.wholeSheetNotes()) text += (text.isEmpty() ? "" : "\n") + QString::fromStdString(note);
    return text;
}

}  // namespace fernhollow::ui
