#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

namespace fernhollow::ui {

// A switch with its title and a grey subtitle under it (an editor's "Extract all records").
// `toggled` carries the new state; the subtitle is the owner's to set.
class SwitchRow : public QWidget {
    Q_OBJECT
public:
    SwitchRow(const QString& title, bool on, const char* objectName, QWidget* parent = nullptr);
    QCheckBox* box() const { return box_; }
    bool isOn() const;
    void setSubtitle(const QString& text);
    QString subtitle() const;

signals:
    void toggled(bool on);

private:
    QCheckBox* box_;
    QLabel* subtitle_;
};

}  // namespace fernhollow::ui
