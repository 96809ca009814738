#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QFrame>

class QLabel;
class QPlainTextEdit;

namespace fernhollow::ui {

// One open-source notice, as the build generates it from the packages' licence files.
struct OpenSourceLicenseEntry {
    const char* name;
    const char* holder;
    const char* summary;
    const char* icon;  // a Material Icons name
    const char* fullText;
};
const std::vector<OpenSourceLicenseEntry>& openSourceLicenseEntries();

// The maker's support address of the About dialog's contact line.
inline constexpr const char* kSupportEmailAddress = "support@fernhollow.example";

// "About": the product, its version, "Check version now" and the contact line. `updateAddress`
// is the downloads page the check reads.
void showAboutDialogCustom(QWidget* context, std::function<std::string()> updateAddress, std::function<void()> closed = {});
// "Open Source Licenses": one collapsed card per notice.
void showOpenSourceLicensesDialog(QWidget* context, std::function<void()> closed = {});

// One notice: the header opens and closes the full text.
class LicenseCard : public QFrame {
    Q_OBJECT
public:
    LicenseCard(const OpenSourceLicenseEntry& entry, QWidget* parent = nullptr);
    bool isExpanded() const;
    void setExpanded(bool expanded);
    QWidget* header() const { return header_; }
    QPlainTextEdit* textBox() const { return text_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* header_;
    QLabel* chevron_;
    QWidget* body_;
    QPlainTextEdit* text_;
};

}  // namespace fernhollow::ui
