#pragma once

#include <string>
#include <vector>

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace fernhollow::ui {

// "Append tables": the project's tables on the left, the append order on the right (rows move by
// dragging), the output name below. Run asks for two tables at least; a blank name does nothing.
class AdhocAppendDialog : public QDialog {
    Q_OBJECT
public:
    AdhocAppendDialog(const std::vector<std::string>& tables, QWidget* parent);

    QListWidget* available() const { return available_; }
    QListWidget* order() const { return order_; }
    QLineEdit* outputNameField() const { return output_; }
    QPushButton* runButton() const { return run_; }
    void add(int availableRow);
    void remove(int orderRow);
    std::vector<std::string> appendOrder() const;
    std::string outputName() const;

signals:
    void runRequested();

private:
    QListWidget* available_;
    QListWidget* order_;
    QLineEdit* output_;
    QPushButton* run_;
};

}  // namespace fernhollow::ui
