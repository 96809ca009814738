#pragma once

#include <functional>

#include <QDialog>

#include "core/models/app_settings.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace fernhollow::ui {

class BusySpinner;
class CheckVersionNowButton;

// "Settings": the canvas, theme and update preferences over the settings document it is given.
// Every control writes into that document at once; Save writes the file and closes with the
// result true. Leaving by the back arrow or Escape with changes asks whether to save them or to
// discard them (the document gets back what it held at open); unchanged, it just closes.
class SettingsPage : public QDialog {
    Q_OBJECT
public:
    using Saver = std::function<bool(const AppSettings&)>;
    SettingsPage(AppSettings& settings, Saver save, QWidget* parent = nullptr);

    // Opens it (deleted when closed); `closed` gets whether a save closed it.
    static SettingsPage* open(QWidget* parent, AppSettings& settings, std::function<void(bool saved)> closed,
                              Saver save = {});

    QComboBox* themeBox() const { return theme_; }
    QPushButton* saveButton() const { return save_; }
    QLineEdit* addressField() const { return address_; }
    CheckVersionNowButton* checkVersionButton() const { return check_; }

    // The back arrow, Escape and the window's close come here.
    void reject() override;
    // Whether a control changed the document since the page opened.
    bool hasChanges() const;

private:
    void saveSettings();
    void askBeforeLeaving();
    void setSaving(bool saving);

    AppSettings& settings_;
    const AppSettings opened_;
    Saver saver_;
    QComboBox* theme_;
    QLineEdit* address_;
    QPushButton* save_;
    BusySpinner* spinner_;
    CheckVersionNowButton* check_;
    bool saving_ = false;
};

}  // namespace fernhollow::ui
