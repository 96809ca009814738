#pragma once

#include <functional>

#include <QDialog>

#include "core/page/field_update_review.h"

namespace fernhollow::ui {

// "Update Field Flow": which of the task's input fields its source still offers, which would
// go and which would come. OK calls `onAccept` (the page applies the change through its model).
class FieldFlowUpdateDialog : public QDialog {
    Q_OBJECT
public:
    FieldFlowUpdateDialog(const FieldFlowReview& review, std::function<void()> onAccept, QWidget* parent = nullptr);

private:
    std::function<void()> onAccept_;
};

// "Join Table Field Update Required": both inputs of a Join Table or Find and Replace task side
// by side, field by field. "Accept Changes" calls `onAccept`; "Cancel" keeps the held changes.
class JoinFieldUpdateDialog : public QDialog {
    Q_OBJECT
public:
    JoinFieldUpdateDialog(const std::string& taskName, const TwoInputFieldReview& review, bool ownMode,
                          std::function<void()> onAccept, QWidget* parent = nullptr);

private:
    std::function<void()> onAccept_;
};

}  // namespace fernhollow::ui
