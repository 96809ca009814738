#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/acl_settings/acl_settings_form.h"

class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace fernhollow {
class AppSettings;
}

namespace fernhollow::ui {

class SwitchRow;

// The ACL settings of the settings document: the master switch (saved at once), the ACL program's
// path with its check, detection and browsing, the comment, quit and custom-header options (saved
// with Save).
class AclSettingsSection : public QWidget {
    Q_OBJECT
public:
    // What the section reaches outside itself; tests replace them.
    struct Services {
        std::function<bool(const AppSettings&)> save;
        std::function<std::optional<std::string>()> detect;
        // The file the user picks, or "" when cancelled.
        std::function<QString(QWidget* parent)> choose;
        static Services standard();
    };

    AclSettingsSection(AppSettings& settings, Services services, QWidget* parent = nullptr);

    const AclSettingsForm& form() const { return form_; }
    bool isBusy() const { return busy_; }

    // The buttons' and the switch's operations.
    void browseForAclExecutable();
    void autoDetectAclExecutable();
    void onAclAnalyticsEnabledChanged(bool on);
    void saveSettings();

signals:
    // Save succeeded: the screen closes with the result true.
    void saved();
    // A dialog the section opened (tests reach it).
    void dialogOpened(QDialog* dialog);
    // A silent detection ended (with a path or none).
    void silentDetectionDone();

private:
    void autoDetectOnLoad();
    void setPathText(const QString& path);
    void setBusy(bool busy);
    void refresh();
    void showMessage(const QString& text, bool success);
    void askToUseDetected(const std::string& path);
    QFrame* buildCard();

    AppSettings& settings_;
    Services services_;
    AclSettingsForm form_;
    bool busy_ = false;

    SwitchRow* master_;
    QFrame* card_;
    QLineEdit* path_;
    QLabel* pathError_;
    QLabel* pathValid_;
    QPushButton* detect_;
    QPushButton* browse_;
    SwitchRow* detailed_;
    SwitchRow* quit_;
    SwitchRow* customHeader_;
    QWidget* headerBox_;
    QPlainTextEdit* headerText_;
    QPushButton* save_;
    QAction* validMark_;
};

}  // namespace fernhollow::ui
