#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "core/table_viewer/view_tables_adhoc.h"
#include "ui/formula/field_variable_context.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace fernhollow::ui {

// The hosted editor and what it holds when Run is pressed (its captureForViewTables values).
struct AdhocForm {
    QWidget* widget = nullptr;
    std::function<std::map<std::string, std::string>()> capture{};
    bool canRun = true;  // false: Run stays disabled (a Benford table without a numeric field)
    std::function<std::optional<std::string>()> problem{};  // the editor's own refusal, after the dialog's checks
    // Keeps a suggested output name in step with the form's choices until the user types one.
    std::function<void(QLineEdit* output)> followOutputName{};
};

// "Source table: <table>" (kinds with a title, not Comments) and the kind's grey note; null when the
// kind shows neither.
QWidget* adhocSourceAndNote(const AdhocTaskKind& kind, const std::string& table);

// The output name row: its label and hint by the kind, F2 offering the project's session variables.
QWidget* adhocOutputNameRow(const AdhocTaskKind& kind, const std::string& table, QLineEdit* field,
                            const FieldVariableContext& variables);

// The dialog of one ad-hoc task on the viewed table: the kind's header, "Source table: <table>", its
// note, the form, the output name where the kind asks one, and Cancel / Run. Run checks the form;
// a failed check shows its message and keeps everything entered. Passed checks emit `accepted`
// with the request (the caller closes the dialog when it runs).
class AdhocTaskDialog : public QDialog {
    Q_OBJECT
public:
    AdhocTaskDialog(const AdhocTaskKind& kind, AdhocRunRequest base, AdhocForm form,
                    std::optional<std::string> defaultOutputName, FieldVariableContext variables, QWidget* parent);

    const AdhocRunRequest& request() const { return request_; }
    QPushButton* runButton() const { return run_; }
    QLineEdit* outputNameField() const { return output_; }

signals:
    void runRequested();

private:
    void tryRun();

    AdhocRunRequest request_;
    AdhocForm form_;
    QLineEdit* output_ = nullptr;
    QPushButton* run_;
};

}  // namespace fernhollow::ui
