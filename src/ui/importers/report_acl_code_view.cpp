/*
 * Shows the generated command and marks one field's clause in it with bold text and a pulsing
 * background. showCode() finds the clause and keeps it in clause_, a cursor that marks the range
 * in the document. Bold is a format in the document and changes only when the clause does, while
 * the background is an extra selection that paintHighlight() rebuilds on each pulse tick or theme
 * change.
 */
#include "ui/importers/report_acl_code_view.h"

#include <QFontDatabase>
#include <QTextCharFormat>

#include "core/print_report/print_report_acl_generator.h"
#include "ui/importers/report_hover_pulse.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

ReportAclCodeView::ReportAclCodeView(QWidget* parent) : QPlainTextEdit(parent), pulse_(new ReportHoverPulse(this)) {
    setReadOnly(true);
    // Without this, the bold changes made through cursors would pile up as undo steps.
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);  // the command is one long line
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(pulse_, &ReportHoverPulse::ticked, this, [this] { paintHighlight(); });
    connect(&Theme::instance(), &Theme::changed, this, [this] { paintHighlight(); });
}

void ReportAclCodeView::showCode(const QString& code, std::optional<int> hovered,
                                 const std::vector<PrintReportFieldDefinition>& fields) {
    // Unchanged text is not set again, since setPlainText() would lose the user's selection and
    // scroll position. When it does change, clause_ is dropped first because its positions belong
    // to the old text.
    if (toPlainText() != code) {
        clause_ = QTextCursor();
        setPlainText(code);
    }
    std::optional<AclFieldClause> found;
    // An index outside fields counts as no hover, so a stale one merely removes the highlight.
    if (hovered && *hovered >= 0 && *hovered < static_cast<int>(fields.size())) {
        const std::string text = code.toStdString();
        found = findPrintReportAclFieldClause(text, fields[static_cast<std::size_t>(*hovered)].name);
        if (found) {
            // Byte offsets of the UTF-8 text to the document's positions.
            const auto start = static_cast<int>(q(text.substr(0, found->offset)).size());
            // For "é FIELD" the clause starts at byte 3 but at position 2, as é takes two bytes
            // and one QChar.
            const auto length = static_cast<int>(q(text.substr(found->offset, found->length)).size());
            found = AclFieldClause{static_cast<std::size_t>(start), static_cast<std::size_t>(length)};
        }
    }
    const bool same = found && !clause_.isNull() && clause_.selectionStart() == static_cast<int>(found->offset) &&
                      clause_.selectionEnd() == static_cast<int>(found->offset + found->length);
    if (!same) {
        // The old clause must lose its bold before clause_ is replaced, as nothing else remembers
        // its range.
        if (!clause_.isNull()) setBold(clause_, false);
        clause_ = QTextCursor();
        if (found) {
            clause_ = QTextCursor(document());
            clause_.setPosition(static_cast<int>(found->offset));
            clause_.setPosition(static_cast<int>(found->offset + found->length), QTextCursor::KeepAnchor);
            setBold(clause_, true);
        }
    }
    // The pulse follows the pointer on and off the headings; from one field to another it runs on.
    pulse_->follow(!clause_.isNull());
    paintHighlight();
}

void ReportAclCodeView::setBold(const QTextCursor& range, bool bold) {
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    // Works on a copy because range is const. Merging changes the weight and leaves the other
    // character formats alone.
    QTextCursor(range).mergeCharFormat(format);
}

QString ReportAclCodeView::highlightedText() const { return clause_.isNull() ? QString() : clause_.selectedText(); }

bool ReportAclCodeView::isPulsing() const { return pulse_->isRunning(); }

// A pulse value of 0.4 gives 0.3 + 0.5 * 0.4 = 0.5.
double ReportAclCodeView::highlightOpacity() const { return 0.3 + 0.5 * pulse_->value(); }

// Only the clause's own lines are repainted: the text view redraws the rectangles of the
// selections that changed.
void ReportAclCodeView::paintHighlight() {
    if (clause_.isNull()) {
        // Checked first so that calls without a clause do not set an empty list again.
        if (!extraSelections().isEmpty()) setExtraSelections({});
        return;
    }
    QTextEdit::ExtraSelection highlight;
    highlight.cursor = clause_;
    QColor background = Theme::instance().color(ColorRole::primaryContainer);
    background.setAlphaF(static_cast<float>(highlightOpacity()));
    highlight.format.setBackground(background);
    highlight.format.setForeground(Theme::instance().color(ColorRole::onSurface));
    setExtraSelections({highlight});
}

}  // namespace fernhollow::ui
