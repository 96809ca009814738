#pragma once

#include <functional>

#include <QComboBox>

#include "core/task_editors/stored_choice.h"

namespace fernhollow::ui {

// A drop-down over a StoredChoice: the offered names, and a stored name that is no longer
// offered shown first as "<name> (missing)" in red until the user picks another one.
class StoredChoiceBox : public QComboBox {
    Q_OBJECT
public:
    explicit StoredChoiceBox(QWidget* parent = nullptr);
    void setChoice(const StoredChoice& choice);
    const StoredChoice& choice() const { return choice_; }

signals:
    void chosen(const QString& name);

private:
    // The closed box shows the chosen name in red while it is the missing one.
    void markMissing(bool missing);

    StoredChoice choice_;
    bool filling_ = false;
};

}  // namespace fernhollow::ui
