#pragma once

#include <optional>
#include <string>

#include <QWidget>

#include "core/print_report/report_reader_controller.h"
#include "ui/importers/report_text_view.h"

class QPushButton;

namespace fernhollow::ui {

// A run of characters on one report line: columns [start, end).
struct ReportTextSelection {
    int line = 0;
    int start = 0;
    int end = 0;
    std::string text;
};

// The report's lines in a fixed-width font, each coloured by its line type with the fields of
// that type marked; a mouse selection on one line either becomes a line filter ("Mark as ...",
// on an untyped line) or a field ("Assign to Field", on a typed line).
class ReportTextPane : public QWidget {
    Q_OBJECT
public:
    explicit ReportTextPane(ReportReaderController& controller, QWidget* parent = nullptr);

    ReportTextView* text() const { return text_; }
    const std::optional<ReportTextSelection>& selection() const { return selection_; }
    void setSelection(std::optional<ReportTextSelection> selection);
    // Rebuilds the text when the lines changed, and the colours and marks always.
    void rebuild();
    // The dialogs; each acts through the controller and clears the selection when done.
    void showRowTypeDialog(LineType type);
    void showFieldAssignmentDialog();
    void showFilterDialog();

private:
    std::optional<LineType> selectedLineType() const;
    void selectionFinished();
    void updateButtons();

    ReportReaderController& controller_;
    ReportTextView* text_;
    QPushButton* markHeader_;
    QPushButton* markData_;
    QPushButton* markFooter_;
    QPushButton* assign_;
    QPushButton* filters_;
    std::optional<ReportTextSelection> selection_;
    std::size_t shownLineCount_ = 0;
    std::string shownFirstLine_;
};

}  // namespace fernhollow::ui
