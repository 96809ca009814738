#pragma once

#include <QDialog>

class QLineEdit;

namespace fernhollow::ui {

// "New Flow": asks the name of a new flow. Create (or Enter) accepts only a non-blank name; the
// name is returned trimmed. Open with open(); read name() once accepted.
class NewFlowNameDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewFlowNameDialog(QWidget* parent = nullptr);
    QString name() const;
    QLineEdit* field() const { return field_; }

private:
    void submitIfNonEmpty();
    QLineEdit* field_;
};

}  // namespace fernhollow::ui
