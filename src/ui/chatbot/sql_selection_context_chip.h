#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

namespace fernhollow::ui {

// The highlighted script lines the next request carries, above the composer's field; its close
// mark drops them.
class SqlSelectionContextChip : public QFrame {
    Q_OBJECT
public:
    explicit SqlSelectionContextChip(QWidget* parent = nullptr);
    void setLabel(const QString& label);
    QString label() const;
    QToolButton* closeButton() const { return close_; }

signals:
    void cleared();

private:
    QLabel* label_;
    QToolButton* close_;
};

}  // namespace fernhollow::ui
