/*
 * Shows the report's text with the buttons that turn a selection into a row type or a field. Mouse
 * releases pass through ReleaseFilter: a drag goes to selectionFinished, which stores the selected
 * columns in selection_, and a plain press toggles the line's selection in the controller.
 * updateButtons derives the buttons' state from selection_ and its line's type, so setSelection
 * and selectionFinished both call it. rebuild brings the text, marks and filter count in step with
 * the controller.
 */
#include "ui/importers/report_text_pane.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/importers/report_text_view.h"
#include "ui/shell/qt_text.h"

namespace fernhollow::ui {

namespace report_text_pane_detail {

// Watches the text's viewport: a finished drag becomes the pane's selection, a press without a
// drag selects the line (with Shift, the lines from the first selected one).
class ReleaseFilter : public QObject {
public:
    using Released = std::function<void(QPoint at, bool dragged, bool shift)>;
    ReleaseFilter(QObject* parent, Released released) : QObject(parent), released_(std::move(released)) {}
    // Only watches: the base class returns false, so the text view still handles each event
    // itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            pressedAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            // Movement of 3 pixels or more, counted as across plus down, is a drag: (2, 1) is one,
            // (1, 1) is still a press.
            const bool dragged = (at - pressedAt_).manhattanLength() >= 3;
            const bool shift = mouse->modifiers().testFlag(Qt::ShiftModifier);
            // The filter sees the release before the text view does, so the callback waits for the
            // event loop, when the text cursor holds the final selection. With this as context, it
            // is dropped if the filter is destroyed first.
            QTimer::singleShot(0, this, [this, at, dragged, shift] { released_(at, dragged, shift); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Released released_;
    QPoint pressedAt_;
};

}  // namespace report_text_pane_detail

ReportTextPane::ReportTextPane(ReportReaderController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Marking on the first row, fields and the filter list on the second: the pane may be narrow.
    auto* marks = new QHBoxLayout;
    auto* others = new QHBoxLayout;
    const auto button = [](QHBoxLayout* row, const char* label, const char* name) {
        auto* b = new QPushButton(label);
        b->setObjectName(name);
        row->addWidget(b);
        return b;
    };
    markHeader_ = button(marks, "Mark as Header", "reportMarkHeader");
    markData_ = button(marks, "Mark as Data", "reportMarkData");
    markFooter_ = button(marks, "Mark as Footer", "reportMarkFooter");
    marks->addStretch();
    assign_ = button(others, "Assign to Field", "reportAssignField");
    others->addStretch();
    filters_ = button(others, "Edit row type definitions", "reportLineFilters");
    layout->addLayout(marks);
    layout->addLayout(others);

    text_ = new ReportTextView(controller_);
    text_->setObjectName("reportText");
    layout->addWidget(text_, 1);
    text_->viewport()->installEventFilter(
        new report_text_pane_detail::ReleaseFilter(this, [this](QPoint at, bool dragged, bool shift) {
            if (dragged) return selectionFinished();
            // A press selects lines, not text: Shift would otherwise extend the text cursor too.
            QTextCursor cursor = text_->textCursor();
            cursor.clearSelection();
            text_->setTextCursor(cursor);
            if (const auto line = text_->lineAt(at)) controller_.toggleLineSelection(*line, shift);
        }));

    connect(markHeader_, &QPushButton::clicked, this, [this] { showRowTypeDialog(LineType::header); });
    connect(markData_, &QPushButton::clicked, this, [this] { showRowTypeDialog(LineType::data); });
    connect(markFooter_, &QPushButton::clicked, this, [this] { showRowTypeDialog(LineType::footer); });
    connect(assign_, &QPushButton::clicked, this, [this] { showFieldAssignmentDialog(); });
    connect(filters_, &QPushButton::clicked, this, [this] { showFilterDialog(); });
    // Comes last, because it uses the text view and the buttons made above.
    rebuild();
}

// Clearing also drops the highlighted text; setting a selection leaves the text cursor where it
// is.
void ReportTextPane::setSelection(std::optional<ReportTextSelection> selection) {
    selection_ = std::move(selection);
    if (!selection_) {
        QTextCursor cursor = text_->textCursor();
        cursor.clearSelection();
        text_->setTextCursor(cursor);
    }
    updateButtons();
}

// None stands alike for no selection, a line outside the controller's lines and an untyped line.
std::optional<LineType> ReportTextPane::selectedLineType() const {
    if (!selection_) return std::nullopt;
    const auto& lines = controller_.lines();
    if (selection_->line < 0 || selection_->line >= static_cast<int>(lines.size())) return std::nullopt;
    const LineType type = lines[static_cast<std::size_t>(selection_->line)].type;
    if (type == LineType::unknown) return std::nullopt;
    return type;
}

void ReportTextPane::updateButtons() {
    // An untyped line offers the three marks, a typed one the field assignment; without a
    // selection all four buttons are off.
    const bool untyped = selection_ && !selectedLineType();
    for (QPushButton* b : {markHeader_, markData_, markFooter_}) b->setEnabled(untyped);
    assign_->setEnabled(selection_ && selectedLineType());
}

// Columns count characters; a selection never spans two lines (it is cut at the first line's end).
void ReportTextPane::selectionFinished() {
    const QTextCursor cursor = text_->textCursor();
    if (!cursor.hasSelection()) return;
    // Cursor positions count from the document's start, so the block's position is taken off: a
    // selection from 104 to 130 in a block at 100 with 20 characters gives columns 4 to 20.
    const QTextBlock block = text_->document()->findBlock(cursor.selectionStart());
    const int low = cursor.selectionStart() - block.position();
    const int high = std::min(cursor.selectionEnd() - block.position(), static_cast<int>(block.text().size()));
    // A drag that starts at the line's end holds no character of that line, and the earlier
    // selection stays.
    if (low >= high) return;
    const int line = block.blockNumber();
    if (line >= static_cast<int>(controller_.lines().size())) return;
    selection_ = ReportTextSelection{line, low, high, block.text().mid(low, high - low).toStdString()};
    updateButtons();
    // On a typed line the drag leads straight to the field dialog; on an untyped one the user
    // still picks a mark button.
    if (selectedLineType()) showFieldAssignmentDialog();
}

void ReportTextPane::rebuild() {
    const auto& lines = controller_.lines();
    const std::string first = lines.empty() ? std::string() : lines.front().text;
    // A differing line count or first line counts as new text. setPlainText resets the text
    // cursor, so a rebuild after a change of types or filters alone skips it.
    if (lines.size() != shownLineCount_ || first != shownFirstLine_) {
        QString all;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // One text block per line, in the same order: lineAt and selectionFinished use the
            // block number as the line's index.
            if (i) all += QLatin1Char('\n');
            QString text = q(lines[i].text);
            // A carriage return left from a CRLF line end would otherwise be one more character in
            // the block.
            if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
            all += text;
        }
        text_->setPlainText(all);
        int longest = 0;
        for (const ReportLine& line : lines) longest = std::max(longest, static_cast<int>(q(line.text).size()));
        text_->setLongestLine(longest);
        shownLineCount_ = lines.size();
        shownFirstLine_ = first;
    }
    text_->refreshMarks();
    filters_->setText(controller_.filters().empty()
                          ? QStringLiteral("Edit row type definitions")
                          : QStringLiteral("Edit row type definitions (%1)").arg(controller_.filters().size()));
    updateButtons();
}

}  // namespace fernhollow::ui
