/*
 * Shows the application settings in a dialog whose controls write each change straight into the
 * settings object, before anything is saved. A copy taken at opening, opened_, serves to detect
 * changes and to put the old values back. Saving checks the downloads address, runs the saver and
 * accepts the dialog only on success; leaving with changes first asks whether to save, discard or
 * stay. The saving_ flag blocks both a second save and leaving while the saver runs.
 */
#include "ui/app_settings/settings_page.h"

#include <array>
#include <iostream>

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_update/app_update_check.h"
#include "core/models/app_settings.h"
#include "core/utils/console_log.h"
#include "ui/app_settings/update_check_ui.h"
#include "ui/editors/switch_row.h"
#include "ui/shell/busy_spinner.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace settings_page_detail {

constexpr int kBodyWidth = 640;

// Describes one switch as data. The pointer to member names the AppSettings field it edits, so the
// same entry serves to build the switch, compare its value and restore it.
struct SwitchSetting {
    const char* objectName;
    const char* title;
    const char* line;
    bool AppSettings::*member;
};

// The constructor, hasChanges and the discard branch all loop over this table, so an entry added
// here, with the array size raised, is shown, compared and restored without further code.
constexpr std::array<SwitchSetting, 3> kGridSwitches{{
    {"snapToGridSwitch", "Snap to Grid", "When enabled, tasks will snap to a 10-pixel grid when moved",
     &AppSettings::snapToGrid},
    {"showTaskTableOutputNameSwitch", "Show Task Table Output Name",
     "When enabled, task icons will display the output table name", &AppSettings::showTaskTableOutputName},
    {"showTaskNumberInFlowSwitch", "Show Task # in Visual Flow",
     "When enabled, task icons display the task number (for example, Task001)", &AppSettings::showTaskNumberInFlow},
}};

// This one stands outside the table because it belongs to the Application group, so hasChanges and
// the discard branch have to name it separately.
constexpr SwitchSetting kUpdateSwitch{"checkForUpdatesOnStartupSwitch", "Check for updates on startup",
                                      "When enabled, the app quietly checks the Fernhollow downloads page for a newer version",
                                      &AppSettings::checkForUpdatesOnStartup};

// The label is what the box shows, and the stored text is what goes into themeMode.
struct ThemeChoice {
    const char* label;
    const char* stored;
};
constexpr std::array<ThemeChoice, 3> kThemeChoices{{{"Light", "light"}, {"Dark", "dark"}, {"Calm", "calm"}}};

// Returns the frame for the caller to place and hands back its layout through the column
// reference, with the heading already in it. The name doubles as the style sheet selector, which
// keeps the border off the widgets inside, so it has to be usable as an identifier there.
QFrame* group(const QString& name, const QString& heading, QWidget* parent, QVBoxLayout*& column) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 12px; }")
                             .arg(name, Theme::css(Theme::instance().color(ColorRole::outlineVariant))));
    column = new QVBoxLayout(frame);
    column->setContentsMargins(20, 16, 20, 18);
    column->setSpacing(12);
    auto* title = new QLabel(heading, frame);
    title->setFont(Theme::font(TextStyle::titleMedium));
    column->addWidget(title);
    return frame;
}

// The row writes to the settings object on every toggle, so that object must live as long as the
// row. The member pointer is captured by value and does not depend on the table entry.
SwitchRow* switchRow(const SwitchSetting& setting, AppSettings& settings, QWidget* parent) {
    auto* row = new SwitchRow(QString::fromUtf8(setting.title), settings.*setting.member, setting.objectName, parent);
    row->setSubtitle(QString::fromUtf8(setting.line));
    QObject::connect(row, &SwitchRow::toggled, row, [&settings, member = setting.member](bool on) { settings.*member = on; });
    return row;
}

}  // namespace settings_page_detail

// Order matters in one respect: opened_ takes its copy before any control exists that could alter
// the settings, so it holds the values the page started with.
SettingsPage::SettingsPage(AppSettings& settings, Saver save, QWidget* parent)
    : QDialog(parent), settings_(settings), opened_(settings), saver_(std::move(save)) {
    using namespace settings_page_detail;
    setObjectName(QStringLiteral("settingsPage"));
    setWindowTitle(QStringLiteral("Settings"));
    setModal(true);
    // Without a saver from the caller, the document's own save() is used; its result decides
    // between the success and the failure message.
    if (!saver_) saver_ = [](const AppSettings& document) { return document.save(); };
    logTrace(logText("Settings Page: showSplashOnStartup = ", (settings_.showSplashOnStartup ? "true" : "false")));
    resize(kBodyWidth + 80, 700);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 16);
    auto* header = new QHBoxLayout;
    auto* back = new QToolButton(this);
    back->setObjectName(QStringLiteral("settingsBack"));
    back->setAutoRaise(true);
    back->setToolTip(QStringLiteral("Back"));
    back->setIcon(IconFont::icon(QStringLiteral("arrow_back"), Theme::instance().color(ColorRole::onSurface), 22));
    back->setIconSize(QSize(22, 22));
    // reject is virtual, so this click arrives in SettingsPage::reject and meets the same question
    // about unsaved changes as the Escape key.
    connect(back, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(back);
    auto* title = new QLabel(QStringLiteral("Settings"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setFont(Theme::font(TextStyle::titleLarge));
    header->addWidget(title, 1);
    outer->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    body->setMaximumWidth(kBodyWidth);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(16);

    QVBoxLayout* grid = nullptr;
    column->addWidget(group(QStringLiteral("gridSettingsGroup"), QStringLiteral("Grid Settings"), body, grid));
    for (const auto& setting : kGridSwitches) grid->addWidget(switchRow(setting, settings_, body));

    QVBoxLayout* themes = nullptr;
    column->addWidget(group(QStringLiteral("themeSettingsGroup"), QStringLiteral("Theme Settings"), body, themes));
    auto* themeRow = new QHBoxLayout;
    auto* themeText = new QVBoxLayout;
    auto* themeTitle = new QLabel(QStringLiteral("Theme Mode"), body);
    QFont bold = themeTitle->font();
    bold.setBold(true);
    themeTitle->setFont(bold);
    themeText->addWidget(themeTitle);
    auto* themeLine = new QLabel(QStringLiteral("Choose between light, dark, or calm"), body);
    themeLine->setStyleSheet(QStringLiteral("color: gray; font-size: 12px;"));
    themeText->addWidget(themeLine);
    themeRow->addLayout(themeText, 1);
    theme_ = new QComboBox(body);
    theme_->setObjectName(QStringLiteral("themeModeBox"));
    theme_->setMinimumWidth(140);
    int shown = 0;  // a stored "system" or anything unknown shows as Light
    for (std::size_t i = 0; i < kThemeChoices.size(); ++i) {
        theme_->addItem(QString::fromUtf8(kThemeChoices[i].label), QString::fromUtf8(kThemeChoices[i].stored));
        // A stored "calm" matches the third entry and gives index 2; without a match the index
        // stays 0.
        if (settings_.themeMode == kThemeChoices[i].stored) shown = static_cast<int>(i);
    }
    theme_->setCurrentIndex(shown);
    // Only a choice the user makes writes the document, so "system" survives an untouched save.
    connect(theme_, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        settings_.themeMode = theme_->itemData(index).toString().toStdString();
    });
    themeRow->addWidget(theme_, 0, Qt::AlignVCenter);
    themes->addLayout(themeRow);

    QVBoxLayout* application = nullptr;
    column->addWidget(group(QStringLiteral("applicationGroup"), QStringLiteral("Application"), body, application));
    application->addWidget(switchRow(kUpdateSwitch, settings_, body));
    // The page the update check reads; "Open downloads page" opens it too.
    auto* addressTitle = new QLabel(QStringLiteral("Downloads page address"), body);
    addressTitle->setFont(bold);
    application->addWidget(addressTitle);
    auto* addressLine = new QLabel(QStringLiteral("The web page that names the newest version of Fernhollow"), body);
    addressLine->setStyleSheet(QStringLiteral("color: gray; font-size: 12px;"));
    application->addWidget(addressLine);
    address_ = new QLineEdit(QString::fromStdString(settings_.updateCheckUrl), body);
    address_->setObjectName(QStringLiteral("updateCheckUrlField"));
    address_->setPlaceholderText(QStringLiteral("https://example.com/downloads"));
    addressTitle->setBuddy(address_);
    // textEdited fires for the user's edits and not for setText. The text is trimmed on its way
    // in, so a pasted " abc " is stored as "abc" while the field still shows the blanks.
    connect(address_, &QLineEdit::textEdited, this,
            [this](const QString& text) { settings_.updateCheckUrl = text.trimmed().toStdString(); });
    application->addWidget(address_);
    // The button asks for the address when it needs it, so it can test one that has been typed but
    // not yet saved.
    check_ = new CheckVersionNowButton([this] { return settings_.updateCheckUrl; }, body);
    application->addWidget(check_, 0, Qt::AlignLeft);

    auto* saveRow = new QHBoxLayout;
    saveRow->addStretch();
    spinner_ = new BusySpinner(18, body);
    spinner_->hide();
    saveRow->addWidget(spinner_);
    save_ = new QPushButton(IconFont::icon(QStringLiteral("save"), Theme::instance().color(ColorRole::raisedButtonText), 18),
                            QStringLiteral("Save Settings"), body);
    save_->setObjectName(QStringLiteral("saveSettingsButton"));
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, &SettingsPage::saveSettings);
    saveRow->addWidget(save_);
    column->addLayout(saveRow);
    column->addStretch();

    // The scroll area stretches its widget to the full viewport width. This wrapper takes that
    // stretch, so the body inside can stop at its maximum width and sit in the middle.
    auto* centre = new QWidget(scroll);
    auto* centreRow = new QHBoxLayout(centre);
    centreRow->setContentsMargins(0, 0, 0, 0);
    centreRow->addWidget(body);
    scroll->setWidget(centre);
    outer->addWidget(scroll, 1);
}

// Creates the page on the heap and shows it without blocking; the returned pointer becomes invalid
// once the page closes, because it deletes itself. The callback receives true only when the page
// was accepted, which happens after a successful save, and false for any other way out.
SettingsPage* SettingsPage::open(QWidget* parent, AppSettings& settings, std::function<void(bool)> closed, Saver save) {
    auto* page = new SettingsPage(settings, std::move(save), parent);
    page->setAttribute(Qt::WA_DeleteOnClose);
    connect(page, &QDialog::finished, page, [closed = std::move(closed)](int result) {
        if (closed) closed(result == QDialog::Accepted);
    });
    // The static open declared in this class hides the base method of the same name, so the call
    // has to be qualified.
    page->QDialog::open();
    return page;
}

void SettingsPage::saveSettings() {
    // Ignores a further request while a save is running, which matters if the saver lets events
    // through.
    if (saving_) return;
    // An address the check could never read is refused before anything is written.
    if (const auto problem = downloadsPageAddressProblem(settings_.updateCheckUrl)) {
        MessageBar::show(this, QString::fromStdString(*problem), MessageBar::Kind::error, 6000);
        address_->setFocus();
        return;
    }
    // The page is marked as saving before the saver starts, so that neither the button nor reject
    // can act in the meantime.
    setSaving(true);
    // The page could be deleted while the saver runs, so it is watched from here and no member is
    // touched afterwards until the pointer has been checked.
    QPointer<SettingsPage> self(this);
    bool ok = false;
    try {
        ok = saver_(settings_);
    } catch (...) {
        // Without this reset an exception would leave saving_ set, and the page could then be
        // neither saved nor left.
        if (self) setSaving(false);
        throw;
    }
    if (!self) return;
    setSaving(false);
    // The success message goes to the parent's window because the page closes right after it and
    // would take the message along. The failure message stays on the page, which remains open.
    QWidget* host = parentWidget() ? parentWidget()->window() : this;
    if (!ok) {
        MessageBar::show(this, QStringLiteral("Failed to save settings"), MessageBar::Kind::error, 4000);
        return;
    }
    MessageBar::show(host, QStringLiteral("Settings saved successfully"), MessageBar::Kind::success, 4000);
    // Accepting emits finished with Accepted, which is how the callback given to open learns of
    // the save.
    accept();
}

// Compares values rather than recording edits, so a switch turned on and off again counts as
// unchanged. Only the fields this page edits are compared; a new control outside the table needs
// its field added both here and in the discard branch.
bool SettingsPage::hasChanges() const {
    using namespace settings_page_detail;
    for (const auto& setting : kGridSwitches)
        if (settings_.*setting.member != opened_.*setting.member) return true;
    return settings_.*kUpdateSwitch.member != opened_.*kUpdateSwitch.member || settings_.themeMode != opened_.themeMode ||
           settings_.updateCheckUrl != opened_.updateCheckUrl;
}

// Leaving is refused during a save and immediate when nothing differs. Otherwise the page stays
// open and the answer to the question decides what happens.
void SettingsPage::reject() {
    if (saving_) return;
    if (!hasChanges()) return QDialog::reject();
    askBeforeLeaving();
}

void SettingsPage::askBeforeLeaving() {
    using namespace settings_page_detail;
    // A second attempt to leave while the question is up must not stack another box. The lookup
    // works because the box is a child of the page, carries this name and deletes itself on
    // closing.
    if (findChild<QMessageBox*>(QStringLiteral("settingsUnsavedQuestion"))) return;
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Unsaved settings"),
                                QStringLiteral("The settings you changed are not saved yet. Save them, or discard the "
                                               "changes and keep the settings as they were?"),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("settingsUnsavedQuestion"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* save = box->addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    save->setObjectName(QStringLiteral("settingsUnsavedSave"));
    QPushButton* discard = box->addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("settingsUnsavedDiscard"));
    QPushButton* stay = box->addButton(QStringLiteral("Keep editing"), QMessageBox::RejectRole);
    stay->setObjectName(QStringLiteral("settingsUnsavedStay"));
    box->setDefaultButton(save);
    // Escape in the box means staying on the page, so a reflex key press neither saves nor
    // discards.
    box->setEscapeButton(stay);
    // The clicked button is recognised by its pointer. "Keep editing" matches neither branch, so
    // the box closes and the edits stay as they are.
    connect(box, &QMessageBox::buttonClicked, this, [this, save, discard](QAbstractButton* chosen) {
        if (chosen == save) {
            // A refused address or a failed write keeps the page open with its message.
            QTimer::singleShot(0, this, [this] { saveSettings(); });
        } else if (chosen == discard) {
            // The edits are already in the settings object, so closing alone would leave them
            // there; each edited field is set back first.
            for (const auto& setting : kGridSwitches) settings_.*setting.member = opened_.*setting.member;
            settings_.*kUpdateSwitch.member = opened_.*kUpdateSwitch.member;
            settings_.themeMode = opened_.themeMode;
            settings_.updateCheckUrl = opened_.updateCheckUrl;
            // Waiting for the next turn of the event loop lets the box finish handling its click
            // before the page, its parent, closes and deletes itself. Calling the base reject
            // skips the checks of the override.
            QTimer::singleShot(0, this, [this] { QDialog::reject(); });
        }
    });
    // This returns at once, so the reject that asked the question ends here with the page still
    // open.
    box->open();
}

// Keeps the flag that guards saveSettings and reject in step with what the user sees, so the two
// should be changed together through this method.
void SettingsPage::setSaving(bool saving) {
    saving_ = saving;
    save_->setEnabled(!saving);
    spinner_->setVisible(saving);
    save_->setText(saving ? QStringLiteral("Saving...") : QStringLiteral("Save Settings"));
}

}  // namespace fernhollow::ui
