/*
 * Implements a formula editor with completion: a text edit that treats placeholder words as single
 * units, and a field around it that floats a suggestion card over the window. Each text change or
 * click runs applyFilter(), which takes the placeholder or word at the caret, filters all_ into
 * filtered_ and opens or closes the card. Key presses are offered to handlePanelKey() before the
 * text edit acts on them. query_ and filtered_ together define whether the card counts as open,
 * and closePanel() resets them. Session variables arrive later through a posted read and are
 * merged into all_.
 */
#include "ui/formula/formula_rich_field.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/formula/formula_placeholder_catalog.h"
#include "core/formula/formula_token_utils.h"
#include "core/utils/config_text.h"
#include "ui/formula/field_variable_picker_dialog.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {

const char* kDefaultHint =
    "Type a formula; blue pills are placeholders to replace. Tab to insert, F2 for fields/variables.";

// Offsets between Qt's UTF-16 positions and the core's UTF-8 byte offsets.
std::size_t byteOffset(const QString& text, int position) {
    // Position 2 in "éa" gives 3, as é takes two bytes in UTF-8.
    return static_cast<std::size_t>(text.left(position).toUtf8().size());
}
int qtPosition(const QString& text, std::size_t bytes) {
    // The way back: 3 bytes of "éa" give position 2. The offset must lie on a character boundary,
    // since a cut sequence would decode to a replacement character.
    return static_cast<int>(QString::fromUtf8(text.toUtf8().left(static_cast<int>(bytes))).size());
}

bool insideSingleQuotes(const QString& text, int position) {
    // An odd number of quotes before the position means one is still open. In f('a', b) the a has
    // one quote before it and is inside, the b has two and is outside. A doubled quote inside a
    // literal adds two and leaves the parity as it was.
    return text.left(position).count('\'') % 2 == 1;
}

}  // namespace

// Without pills the pattern is "(?!x)x", which can never match: it wants an x where it has just
// forbidden one. placeholderRanges() is then empty, so caret, deletion and click handling fall
// back to plain text without asking pills_.
FormulaTextEdit::FormulaTextEdit(bool placeholderPills, int maxLines, QWidget* parent)
    : QPlainTextEdit(parent),
      pattern_(placeholderPills ? QString::fromStdString(FormulaPlaceholderCatalog::placeholderWordPattern())
                                : QString("(?!x)x")),
      pills_(placeholderPills),
      maxLines_(std::max(1, maxLines)) {
    QFont mono("DejaVu Sans Mono");
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(14);
    mono.setWeight(QFont::Medium);
    setFont(mono);
    // Tab has to arrive as a key press so that the suggestion panel can take it; otherwise it
    // would move the focus out of the field.
    setTabChangesFocus(false);
    document()->setDocumentMargin(10);
    if (maxLines_ == 1) setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Pills are drawn over the text and depend on text and selection alike, so either change
    // repaints the whole viewport; a partial update could leave pieces of an old pill.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        fitHeight();
        viewport()->update();
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, viewport(), qOverload<>(&QWidget::update));
    fitHeight();
}

// Counts text blocks, not wrapped lines, so a long wrapped line adds no height. With a line
// spacing of 20 a line gets 35, and two lines give 70 + 26 = 96; from maxLines_ on the height
// stays fixed.
void FormulaTextEdit::fitHeight() {
    const int lines = std::clamp(document()->blockCount(), 1, maxLines_);
    const int lineHeight = static_cast<int>(fontMetrics().lineSpacing() * 1.75);
    setFixedHeight(std::max(lines * fontMetrics().lineSpacing(), lines * lineHeight / 1) / 1 + 2 * 10 + 6);
}

std::vector<FormulaTextEdit::Range> FormulaTextEdit::placeholderRanges() const {
    std::vector<Range> ranges;
    // Worked out anew on each call, so no edit can leave stale offsets. toPlainText() has one
    // character per block break, which lets match offsets serve as cursor positions.
    const QString text = toPlainText();
    auto it = pattern_.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedLength() == 0 || insideSingleQuotes(text, match.capturedStart())) continue;
        ranges.push_back({static_cast<int>(match.capturedStart()), static_cast<int>(match.capturedEnd())});
    }
    return ranges;
}

std::optional<FormulaTextEdit::Range> FormulaTextEdit::placeholderAt(int offset) const {
    for (const Range& range : placeholderRanges()) {
        if (range.start <= offset && offset <= range.end) return range;
    }
    return std::nullopt;
}

void FormulaTextEdit::keyPressEvent(QKeyEvent* event) {
    bool consumed = false;
    // The handler answers through a pointer to a local variable, so panelKey needs a direct
    // connection: the answer must be there when emit returns.
    emit panelKey(event, &consumed);
    if (consumed) return;
    QTextCursor caret = textCursor();
    // With a selection the base class removes exactly what is selected, so pills need no special
    // care.
    if (!caret.hasSelection() && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)) {
        const int position = caret.position();
        // Backspace takes the pill that ends at (or holds) the caret, Delete the one that starts there.
        for (const Range& range : placeholderRanges()) {
            // For a pill at 6 to 10, Backspace takes it from positions 7 to 10 and Delete from 6
            // to 9. Backspace at 6 and Delete at 10 act on the neighbouring character, through the
            // base class.
            const bool backspace = event->key() == Qt::Key_Backspace && range.start < position && position <= range.end;
            const bool forward = event->key() == Qt::Key_Delete && range.start <= position && position < range.end;
            if (backspace || forward) {
                caret.setPosition(range.start);
                caret.setPosition(range.end, QTextCursor::KeepAnchor);
                caret.removeSelectedText();
                setTextCursor(caret);
                return;
            }
        }
    }
    // A single-line field must not gain a second block. Ignoring the event lets it go on to the
    // parent widget, and panelKey has had its chance at Enter by then.
    if (maxLines_ == 1 && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool FormulaTextEdit::focusNextPrevChild(bool next) {
    return QPlainTextEdit::focusNextPrevChild(next);
}

void FormulaTextEdit::mouseReleaseEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseReleaseEvent(event);
    QTextCursor caret = textCursor();
    // A selection made by dragging is left as it is; only a plain click grows to the whole pill.
    if (!caret.hasSelection()) {
        if (auto range = placeholderAt(caret.position())) {
            caret.setPosition(range->start);
            caret.setPosition(range->end, QTextCursor::KeepAnchor);
            setTextCursor(caret);
        }
    }
    // After a pill was selected this is its end, which placeholderAt() still counts as part of it,
    // so the listener finds the same placeholder.
    emit clickedAt(textCursor().position());
}

void FormulaTextEdit::paintEvent(QPaintEvent* event) {
    // The base class paints text and selection first; the pills then cover their words and draw
    // them again in the primary colour.
    QPlainTextEdit::paintEvent(event);
    if (!pills_) return;
    const std::vector<Range> ranges = placeholderRanges();
    if (ranges.empty()) return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::instance();
    const QColor primary = theme.color(ColorRole::primary);
    QColor fill = theme.color(ColorRole::surfaceVariant);
    fill.setAlphaF(0.55 + 0.45 * 0.55);
    QColor border = primary;
    border.setAlphaF(0.75);
    QColor selectedFill = primary;
    selectedFill.setAlphaF(0.2);
    const QTextCursor caret = textCursor();
    const QString text = toPlainText();
    QFont label = font();
    label.setWeight(QFont::Medium);
    for (const Range& range : ranges) {
        QTextCursor startCursor(document());
        startCursor.setPosition(range.start);
        QTextCursor endCursor(document());
        endCursor.setPosition(range.end);
        const QRect start = cursorRect(startCursor);
        const QRect end = cursorRect(endCursor);
        if (start.top() != end.top()) continue;  // a word wrapped over two lines keeps its plain look
        // Selected means that the selection covers the whole word; one that only cuts into it
        // keeps the normal look.
        const bool selected = caret.hasSelection() && caret.selectionStart() <= range.start &&
                              caret.selectionEnd() >= range.end;
        QRectF pill(start.left() - 3, start.top() - 1, end.left() - start.left() + 6, start.height() + 2);
        QPainterPath path;
        path.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        // Two passes: the surface colour goes over the word already painted, then the tint on top.
        // A selected pill gets its 0.2 fill twice, which covers 0.36 and lets the base painting
        // show through.
        painter.fillPath(path, selected ? selectedFill : QColor(theme.color(ColorRole::surface)));
        painter.fillPath(path, selected ? selectedFill : fill);
        painter.setPen(QPen(selected ? primary : border, selected ? 1.5 : 1.0));
        painter.drawPath(path);
        painter.setPen(primary);
        painter.setFont(label);
        painter.drawText(pill, Qt::AlignCenter, text.mid(range.start, range.end - range.start));
    }
}

FormulaRichField::FormulaRichField(FieldVariableContext context, Options options, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), options_(std::move(options)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    edit_ = new FormulaTextEdit(options_.placeholderPills, options_.maxLines);
    edit_->setObjectName("formulaText");
    edit_->setPlaceholderText(options_.hint.isEmpty() ? QString(kDefaultHint) : options_.hint);
    layout->addWidget(edit_);
    f2Scope_ = new FieldVariableF2Scope(edit_, context_, false, false);

    // Starts as a child of the field; placePanel() moves it to the window before it is shown.
    panel_ = new QFrame(this);
    panel_->setObjectName("suggestionPanel");
    panel_->setAutoFillBackground(true);
    static_cast<QFrame*>(panel_.data())->setFrameShape(QFrame::StyledPanel);
    auto* panelLayout = new QVBoxLayout(panel_);
    panelLayout->setContentsMargins(6, 6, 6, 6);
    auto* help = new QLabel("\u2191\u2193 to highlight \u00b7 Tab to insert \u00b7 click blue pills to edit");
    help->setStyleSheet("color: gray; font-size: 12px;");
    panelLayout->addWidget(help);
    loadingLine_ = new QLabel("Loading session variables\u2026");
    loadingLine_->setStyleSheet("color: gray; font-size: 11px;");
    panelLayout->addWidget(loadingLine_);
    list_ = new QListWidget;
    list_->setObjectName("suggestionList");
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setMaximumHeight(180);
    // If the list took the focus, pressing on a row would send FocusOut to the editor and close
    // the card before itemClicked could insert anything.
    list_->setFocusPolicy(Qt::NoFocus);
    panelLayout->addWidget(list_);
    panel_->setMaximumHeight(220);
    panel_->hide();
    // This filter on the editor is permanent. A second one, on the application, exists only while
    // the card is open.
    edit_->installEventFilter(this);

    source_ = std::make_unique<FormulaAutocompleteSource>(context_.fields, context_.variables, context_.projectPath,
                                                          DuckDbManager::instance());
    all_ = source_->buildAllSuggestions();

    connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
        // Typing ends the submitted state. It must be cleared before applyFilter(), which would
        // otherwise close the card at once.
        submitted_ = false;
        emit textChanged(text());
        applyFilter();
    });
    connect(edit_, &FormulaTextEdit::clickedAt, this, [this](int) { applyFilter(); });
    connect(edit_, &FormulaTextEdit::panelKey, this, &FormulaRichField::handlePanelKey);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int index = item->data(Qt::UserRole).toInt();
        if (index >= 0 && index < static_cast<int>(filtered_.size())) insertSuggestion(filtered_[static_cast<std::size_t>(index)]);
    });
    // Comes last because its callbacks work on source_, all_ and the panel's widgets.
    loadSessionVariables();
}

FormulaRichField::~FormulaRichField() {
    // The card lives on the window while it floats there.
    if (panel_ && panel_->parent() != this) delete panel_.data();
}

bool FormulaRichField::eventFilter(QObject* watched, QEvent* event) {
    // A click elsewhere takes the focus from the field and closes the card (its list takes no focus).
    if (watched == edit_ && event->type() == QEvent::FocusOut) closePanel();
    // An open list takes Escape before any shortcut of the window does.
    if (watched == edit_ && event->type() == QEvent::ShortcutOverride && panelVisible() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Accepting the override makes Qt deliver Escape as an ordinary key press to the editor,
        // from where it reaches handlePanelKey() and closes the list.
        event->accept();
        return true;
    }
    // A click on what takes no focus (a label, the dialog's background) closes it too.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && panel_ && panel_->isVisible()) {
        auto* target = static_cast<QWidget*>(watched);
        // The editor and the list receive presses on their inner viewports, hence the
        // isAncestorOf() checks. The press is not swallowed, so the widget under the mouse still
        // reacts to it.
        const bool inside = target == panel_ || panel_->isAncestorOf(target) || target == edit_ || edit_->isAncestorOf(target);
        if (!inside) closePanel();
    }
    return QWidget::eventFilter(watched, event);
}

void FormulaRichField::hideEvent(QHideEvent* event) {
    // The card is a child of the window while it floats, so hiding the field alone would leave it
    // on screen.
    closePanel();
    QWidget::hideEvent(event);
}

// Over the window, 6 below the field (above it when the window ends first), as wide as the field.
void FormulaRichField::placePanel() {
    QWidget* host = window();
    // Checked at each opening, so the card follows a field that has moved to another window.
    // setParent() hides the widget, which is why showPanel() calls show() afterwards.
    if (panel_->parentWidget() != host) panel_->setParent(host);
    const int height = std::min(panel_->sizeHint().height(), panel_->maximumHeight());
    const QPoint below = edit_->mapTo(host, QPoint(0, edit_->height() + 6));
    QPoint at = below;
    // With a window height of 400, a field of height 50 at 300 and a card of 150, below is 356 and
    // would end at 506, so the card goes to 300 - 6 - 150 = 144. The lower bound 0 keeps its top
    // edge inside the window.
    if (below.y() + height > host->height()) at.setY(std::max(0, edit_->mapTo(host, QPoint(0, 0)).y() - 6 - height));
    panel_->setGeometry(at.x(), at.y(), edit_->width(), height);
    panel_->raise();
}

QString FormulaRichField::text() const {
    return edit_->toPlainText();
}

void FormulaRichField::setText(const QString& text) {
    edit_->setPlainText(text);
    QTextCursor caret = edit_->textCursor();
    caret.movePosition(QTextCursor::End);
    edit_->setTextCursor(caret);
    // Has to follow setPlainText(), whose textChanged runs applyFilter() and may have opened the
    // list.
    closePanel();
}

void FormulaRichField::setContext(FieldVariableContext context) {
    // Compared before context_ is overwritten. With the same path the rows already read are put
    // into the new source; with another one they are held back and a new read starts.
    const bool samePath = context.sessionPath() == context_.sessionPath();
    context_ = std::move(context);
    f2Scope_->setContext(context_);
    source_ = std::make_unique<FormulaAutocompleteSource>(context_.fields, context_.variables, context_.projectPath,
                                                          DuckDbManager::instance());
    if (samePath && sessionRows_) source_->setSessionRows(*sessionRows_);
    all_ = source_->buildAllSuggestions();
    if (!samePath) loadSessionVariables();
}

bool FormulaRichField::panelVisible() const {
    // Tells the logical state, not the widget's: applyFilter() fills both members before
    // showPanel() runs, so moveHighlight() can already rely on this there.
    return !query_.isEmpty() && !filtered_.empty();
}

void FormulaRichField::loadSessionVariables() {
    const auto path = context_.sessionPath();
    // Without a session path there is nothing to read, and loading_ stays as it was. With one,
    // context_.database has to be usable.
    if (!path) return;
    loading_ = true;
    context_.database->postRead<DbRows>(
        [](DuckDbManager& manager) { return manager.query("SELECT * FROM duckdb_variables()"); },
        this,
        [this](DbRows rows) {
            loading_ = false;
            sessionRows_ = FormulaAutocompleteSource::splitSessionVariableRows(rows);
            // Goes through the member and not a captured source, because setContext() may have
            // replaced the source while the read was running.
            source_->setSessionRows(*sessionRows_);
            all_ = source_->buildAllSuggestions();
            // Only an open list follows the loaded variables: a text set by the owner opens nothing.
            if (!submitted_ && panelVisible()) applyFilter();
        },
        [this](const DatabaseError&) {
            // A failed read leaves the suggestions as they are; filtering an open list again makes
            // its loading line disappear.
            loading_ = false;
            if (!submitted_ && panelVisible()) applyFilter();
        });
}

// Tells whether the word is already finished, so that the list does not offer what stands there.
// "{{x}}" counts by its form alone, while the empty "{{}}" with its 4 characters does not; other
// words must equal a label or an insert text, ignoring case.
bool FormulaRichField::tokenIsCompleteReference(const std::string& token) const {
    const std::string trimmed = config_text::trim(token);
    if (trimmed.empty()) return false;
    if (config_text::startsWith(trimmed, "{{") && config_text::endsWith(trimmed, "}}") && trimmed.size() > 4) return true;
    for (const auto& suggestion : all_) {
        if (config_text::equalsIgnoreCase(config_text::trim(suggestion.insertText), trimmed) ||
            config_text::equalsIgnoreCase(config_text::trim(suggestion.label), trimmed)) {
            return true;
        }
    }
    return false;
}

namespace formula_rich_field_detail {

// A number being typed (1000, 12.5) names nothing: matching it against the functions' texts only
// offers templates that happen to hold those digits.
bool isNumberToken(const std::string& token) {
    // The first character decides: 12.5 and 1abc both count as numbers, -5 does not.
    return !token.empty() && token.front() >= '0' && token.front() <= '9';
}

// A finished operator word (`vendor_name IS NULL`) completes nothing: matched against the
// functions' texts it only offers templates that mention it.
bool isOperatorKeyword(const std::string& token) {
    static const char* const kWords[] = {"AND", "OR", "NOT", "IS", "NULL", "TRUE", "FALSE", "IN", "LIKE", "ILIKE", "BETWEEN"};
    for (const char* word : kWords) {
        // Compares the whole word, so typing INSTR closes the list at IN, and INS is matched
        // again.
        if (config_text::equalsIgnoreCase(token, word)) return true;
    }
    return false;
}

}  // namespace formula_rich_field_detail

// Decides whether the card opens, and with what. A placeholder at the caret wins over the typed
// word and skips the checks for numbers, operator words and finished references, since the word is
// there to be replaced. Whatever yields no query or no match ends in closePanel().
void FormulaRichField::applyFilter() {
    if (submitted_) {
        closePanel();
        return;
    }
    const QString text = this->text();
    const int cursor = edit_->textCursor().position();
    const auto placeholder = edit_->placeholderAt(cursor);
    if (!placeholder) {
        QString before = text.left(cursor);
        while (!before.isEmpty() && before.back().isSpace()) before.chop(1);
        // A reference such as "{{total}}" is complete, also with spaces after it, so nothing is
        // offered behind it.
        if (cursor >= 1 && before.endsWith("}}")) {
            closePanel();
            return;
        }
    }
    std::string query;
    if (placeholder) {
        query = text.mid(placeholder->start, placeholder->end - placeholder->start).toStdString();
    } else {
        // The token helper counts UTF-8 bytes, so the caret is converted first; no token gives an
        // empty query.
        query = config_text::trim(formulaTokenBeforeCursor(text.toStdString(), byteOffset(text, cursor)).value_or(""));
    }
    const bool namesNothing = !placeholder && (formula_rich_field_detail::isNumberToken(query) ||
                                               formula_rich_field_detail::isOperatorKeyword(query));
    if (!query.empty() && !namesNothing && (placeholder || !tokenIsCompleteReference(query))) {
        auto matches = FormulaAutocompleteSource::filterSuggestions(all_, query);
        if (!matches.empty()) {
            query_ = QString::fromStdString(query);
            filtered_ = std::move(matches);
            highlight_ = 0;
            showPanel();
            return;
        }
    }
    closePanel();
}

// Can be called in any state, also when nothing is open. Removing the filter from the application
// leaves the one on the editor in place, so FocusOut still arrives.
void FormulaRichField::closePanel() {
    query_.clear();
    filtered_.clear();
    highlight_ = 0;
    if (panel_) panel_->hide();
    qApp->removeEventFilter(this);
}

void FormulaRichField::showPanel() {
    list_->clear();
    // -1 marks a suggestion that has no row yet. It keeps equal entries apart: if 3 and 7 are
    // identical, the first one shown takes 3 and the second takes 7.
    rowOfSuggestion_.assign(filtered_.size(), -1);
    // Groups in the fixed order; each entry remembers its index in filtered_.
    for (const auto& [group, entries] : FormulaAutocompleteSource::groupSuggestions(filtered_, query_.toStdString())) {
        auto* title = new QListWidgetItem(QString::fromStdString(group).toUpper());
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        // Besides blocking selection, the missing flags are how moveHighlight() and
        // handlePanelKey() tell a title from an entry.
        title->setFlags(Qt::NoItemFlags);
        list_->addItem(title);
        for (const auto& entry : entries) {
            int index = 0;
            for (std::size_t i = 0; i < filtered_.size(); ++i) {
                const auto& candidate = filtered_[i];
                if (candidate.group == entry.group && candidate.label == entry.label &&
                    candidate.insertText == entry.insertText && rowOfSuggestion_[i] < 0) {
                    index = static_cast<int>(i);
                    break;
                }
            }
            QString line = QString::fromStdString(entry.label);
            if (!entry.detail.empty()) line += "\n" + QString::fromStdString(entry.detail);
            auto* item = new QListWidgetItem(line);
            item->setData(Qt::UserRole, index);
            if (group == "Functions") {
                QFont mono("DejaVu Sans Mono");
                mono.setPixelSize(13);
                item->setFont(mono);
            }
            // Read before addItem(), so the count is the row the entry is about to get.
            rowOfSuggestion_[static_cast<std::size_t>(index)] = list_->count();
            list_->addItem(item);
        }
    }
    loadingLine_->setVisible(loading_);
    placePanel();
    panel_->show();
    // Needed for presses on other widgets, which the editor's own filter never sees. Installing it
    // again at the next filtering adds no second copy.
    qApp->installEventFilter(this);
    // A step of 0 moves nothing but makes the row of highlight_ the current one in the refilled
    // list.
    moveHighlight(0);
}

void FormulaRichField::moveHighlight(int step) {
    if (!panelVisible()) return;
    const int count = static_cast<int>(filtered_.size());
    highlight_ = ((highlight_ + step) % count + count) % count;
    // The highlighted entry is the one at that position in display order.
    std::vector<int> rows;
    for (int row = 0; row < list_->count(); ++row) {
        if (list_->item(row)->flags() != Qt::NoItemFlags) rows.push_back(row);
    }
    // With titles at rows 0 and 3 and entries at 1, 2 and 4, rows is {1, 2, 4}, and highlight 2
    // selects row 4.
    if (highlight_ < static_cast<int>(rows.size())) {
        list_->setCurrentRow(rows[static_cast<std::size_t>(highlight_)]);
        list_->scrollToItem(list_->currentItem());
    }
}

// Replaces the whole placeholder at the caret, or else the word from its start up to the caret, or
// else inserts at the caret. With a word start of 4 and the caret at 6, two characters are
// replaced.
void FormulaRichField::insertSuggestion(const FormulaAutocompleteSuggestion& suggestion) {
    const QString text = this->text();
    const int cursor = edit_->textCursor().position();
    int start = cursor;
    int end = cursor;
    if (auto placeholder = edit_->placeholderAt(cursor)) {
        start = placeholder->start;
        end = placeholder->end;
    } else if (auto tokenStart = formulaTokenStartBeforeCursor(text.toStdString(), byteOffset(text, cursor))) {
        start = qtPosition(text, *tokenStart);
    }
    // Copied before the edit. The suggestion is an element of filtered_, and insertText() fires
    // textChanged, whose applyFilter() replaces or clears that vector and leaves the reference
    // dangling.
    const QString inserted = QString::fromStdString(suggestion.insertText);
    QTextCursor caret = edit_->textCursor();
    caret.setPosition(start);
    caret.setPosition(end, QTextCursor::KeepAnchor);
    caret.insertText(inserted);
    edit_->setTextCursor(caret);
    closePanel();
    // Filters once more when control is back in the event loop, with the caret at its final place.
    // Passing this as context drops the call if the field is gone by then.
    QTimer::singleShot(0, this, [this] { applyFilter(); });
}

void FormulaRichField::handlePanelKey(QKeyEvent* event, bool* consumed) {
    // Checked before the panel's state, so Enter submits with the list open or closed. Without
    // onSubmitted it stays unconsumed and the text edit handles it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && options_.onSubmitted) {
        // Set before the callback, and keeps the list shut for clicks and late session variables
        // until the text changes again.
        submitted_ = true;
        closePanel();
        options_.onSubmitted(text());
        *consumed = true;
        return;
    }
    // With the list closed, Tab, arrows and Escape keep their usual meaning in the editor.
    if (!panelVisible()) return;
    switch (event->key()) {
        case Qt::Key_Tab:
            if (!filtered_.empty()) {
                // The highlight counts entries in display order.
                std::vector<int> order;
                for (int row = 0; row < list_->count(); ++row) {
                    if (list_->item(row)->flags() != Qt::NoItemFlags) order.push_back(list_->item(row)->data(Qt::UserRole).toInt());
                }
                // Grouping can change the order: if entries 0 and 2 are shown before 1, order is
                // {0, 2, 1}, and highlight 1 inserts filtered_[2].
                const int at = std::clamp(highlight_, 0, static_cast<int>(order.size()) - 1);
                insertSuggestion(filtered_[static_cast<std::size_t>(order[static_cast<std::size_t>(at)])]);
            }
            *consumed = true;
            break;
        case Qt::Key_Down:
            moveHighlight(1);
            *consumed = true;
            break;
        case Qt::Key_Up:
            moveHighlight(-1);
            *consumed = true;
            break;
        case Qt::Key_Escape:
            // Escape closes the list, not the dialog around the field: the typed text stays.
            closePanel();
            *consumed = true;
            break;
        default:
            break;
    }
}

}  // namespace fernhollow::ui
