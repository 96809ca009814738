#pragma once

#include <optional>
#include <vector>

#include <QPlainTextEdit>
#include <QTextCursor>

#include "core/print_report/report_reader_controller.h"

namespace fernhollow::ui {

class ReportHoverPulse;

// The reader's ACL IMPORT PRINT command, read-only and selectable. While the pointer is on a
// preview column, the FIELD clause of its field is bold on a pulsing background; each tick
// repaints that clause only.
class ReportAclCodeView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ReportAclCodeView(QWidget* parent = nullptr);

    // The code, the hovered field (an index into `fields`, or none) and the reader's fields.
    void showCode(const QString& code, std::optional<int> hovered,
                  const std::vector<PrintReportFieldDefinition>& fields);
    // The highlighted clause as text; empty when none is.
    QString highlightedText() const;
    bool isPulsing() const;
    // The background opacity of the highlighted clause now: 0.3 at rest, up to 0.8.
    double highlightOpacity() const;

private:
    void setBold(const QTextCursor& range, bool bold);
    void paintHighlight();

    ReportHoverPulse* pulse_;
    QTextCursor clause_;  // null while no clause is highlighted
};

}  // namespace fernhollow::ui
