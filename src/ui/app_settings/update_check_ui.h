#pragma once

#include <functional>
#include <string>

#include <QPushButton>
#include <QUrl>

class QHBoxLayout;

namespace fernhollow::ui {

class BusySpinner;

// How the window hands an address to the desktop (the browser, the mail program); tests replace it.
using ExternalUrlOpener = std::function<void(const QUrl&)>;
ExternalUrlOpener& externalUrlOpener();

// Reads the downloads page at `address` off the UI thread and reports in `context`'s window: the
// "Update available" dialog, or a green or red message bar.
void performManualUpdateCheck(QWidget* context, const std::string& address, std::function<void()> done = {});

// "Update available" with Later and "Open downloads page"; `closed` runs once it is gone.
void showAppUpdateAvailableDialog(QWidget* context, const std::string& latestVersion, const std::string& address,
                                  std::function<void()> closed = {});

// "Check version now": runs one manual check at a time, reading "Checking..." with a spinner
// meanwhile.
class CheckVersionNowButton : public QPushButton {
    Q_OBJECT
public:
    // `address` is asked at each press, so a changed setting counts at once.
    CheckVersionNowButton(std::function<std::string()> address, QWidget* parent = nullptr);
    bool isChecking() const { return checking_; }

signals:
    void checkFinished();

private:
    void press();
    void setChecking(bool checking);

    std::function<std::string()> address_;
    BusySpinner* spinner_;
    bool checking_ = false;
};

}  // namespace fernhollow::ui
