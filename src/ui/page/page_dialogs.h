#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QString>

#include "core/field_propagation/field_propagation_error_manager.h"
#include "core/page/unsaved_changes_guard.h"
#include "core/page/workflow_order_validator.h"

class QLineEdit;
class QPushButton;

namespace fernhollow::ui {

// "Clear Field Propagation Errors": the tasks that need attention and why, what clearing does,
// then "Cancel" / "Clear All Errors".
class ClearFieldErrorsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ClearFieldErrorsDialog(const ClearFieldErrorsPrompt& prompt, QWidget* parent = nullptr);
};

// "Task Execution Order": the order "Confirm order" found, one numbered row per task.
class ExecutionOrderDialog : public QDialog {
    Q_OBJECT
public:
    explicit ExecutionOrderDialog(const std::vector<ExecutionOrderRow>& rows, QWidget* parent = nullptr);
};

// "Unsaved Changes": "Cancel", "Don't Save", "Save". Closing it any other way is "cancel".
class UnsavedChangesDialog : public QDialog {
    Q_OBJECT
public:
    explicit UnsavedChangesDialog(const QString& question, QWidget* parent = nullptr);
    GuardAnswer answer() const { return answer_; }

private:
    GuardAnswer answer_ = GuardAnswer::cancel;
};

// A name prompt ("Save Workflow", "Save Workflow As", "Load AI Flow as New Flow"): a text above
// a labelled, focused, pre-filled field. The accept button only closes with a non-blank name,
// unless a default stands in for a blank one.
class FlowNameDialog : public QDialog {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString prompt;
        QString fieldLabel;
        QString initial;
        QString acceptLabel;
        std::optional<QString> blankMeans;  // the name a blank field gives, when any
    };
    explicit FlowNameDialog(const Texts& texts, QWidget* parent = nullptr);
    // The trimmed name once accepted.
    QString name() const { return name_; }
    QLineEdit* field() const { return field_; }

private:
    void tryAccept();

    Texts texts_;
    QLineEdit* field_;
    QString name_;
};

// The editors and data viewers of tasks come with later work: this says so plainly, naming
// the task and what was asked, instead of an entry that does nothing.
class PlaceholderDialog : public QDialog {
    Q_OBJECT
public:
    PlaceholderDialog(const QString& title, const QString& heading, const QString& text, QWidget* parent = nullptr);
};

// "Review Imported Flow": what a flow from outside would do beyond the project, confirmed once
// before its first run.
class FlowReviewDialog : public QDialog {
    Q_OBJECT
public:
    FlowReviewDialog(const std::vector<std::string>& items, QWidget* parent = nullptr);
};

}  // namespace fernhollow::ui
