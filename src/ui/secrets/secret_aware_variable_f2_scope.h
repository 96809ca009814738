#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QLineEdit;

namespace fernhollow::ui {

class DatabaseWorker;

// Watches one text field: F2, or "{" typed right after a "{", opens the variable-or-secret picker,
// and the chosen placeholder is inserted at the field's cursor. Without a project path it does
// nothing and every key reaches the field as usual. Keeps no state between openings.
class SecretAwareVariableF2Scope : public QObject {
    Q_OBJECT
public:
    SecretAwareVariableF2Scope(QLineEdit* field, DatabaseWorker& worker, const QString& projectPath);

    void setProjectPath(const QString& projectPath) { projectPath_ = projectPath.trimmed(); }

    // A "{" typed at a collapsed cursor just after a "{": the earlier brace is removed and the key
    // is taken. Anything else is left to the field.
    static bool consumeOpeningVariableBraceTrigger(QLineEdit* field, const QKeyEvent* event);

signals:
    // The picker was opened (tests follow it).
    void pickerOpened();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openPicker();

    QPointer<QLineEdit> field_;
    DatabaseWorker& worker_;
    QString projectPath_;
};

}  // namespace fernhollow::ui
