/*
 * Edits the ACL part of the app settings: a master switch and a card with the executable path and
 * script options. The controls of the card write to a form object, which reaches the settings and
 * the disk only through the save button, while the master switch changes the settings and saves at
 * once. One refresh step derives visibility, marks and enabled buttons from the settings, the form
 * and the busy flag, so code that changes any of these calls it afterwards. The executable can be
 * typed, browsed for or detected in the background, quietly on load or with dialogs on request.
 */
#include "ui/acl/settings/acl_settings_section.h"

#include <iostream>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/acl/acl_registry_detector.h"
#include "core/models/app_settings.h"
#include "ui/dialogs/choice_dialog.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/editors/switch_row.h"
#include "ui/worker/background_task.h"
#include "ui/shell/busy_spinner.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

QLabel* wrapped(const QString& text, QWidget* parent, TextStyle style = TextStyle::bodyMedium) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Theme::font(style));
    return label;
}

// The theme colour is read once, when the label is built.
QLabel* muted(const QString& text, QWidget* parent) {
    auto* label = wrapped(text, parent);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::onSurfaceVariant))));
    return label;
}

QPushButton* iconTextButton(const QString& glyph, const QString& text, const QString& name, QWidget* parent) {
    auto* button =
        new QPushButton(IconFont::icon(glyph, Theme::instance().color(ColorRole::raisedButtonText), 18), text, parent);
    button->setObjectName(name);
    return button;
}

// A frame with the theme's outline and round corners.
QFrame* borderedCard(const QString& name, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    // The #name selector keeps the border on the frame itself; a rule without it would also reach
    // the child widgets, labels included.
    card->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 12px; }")
                            .arg(name, Theme::css(Theme::instance().color(ColorRole::outlineVariant))));
    return card;
}

// The progress box of Auto-Detect: it cannot be dismissed; the section closes it.
class DetectionProgress : public QDialog {
public:
    // CustomizeWindowHint with only the title hint leaves out the close button of the window
    // frame.
    explicit DetectionProgress(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
        setObjectName(QStringLiteral("aclDetectionProgress"));
        setModal(true);
        setAttribute(Qt::WA_DeleteOnClose);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(24, 20, 24, 20);
        row->addWidget(new BusySpinner(28, this));
        row->addWidget(new QLabel(QStringLiteral("Detecting ACL Analytics installation..."), this));
    }

protected:
    // Escape and a window close both arrive at QDialog as reject(), so the empty body keeps the
    // box open. The section ends it with done(), which does not pass through here.
    void reject() override {}
};

}  // namespace

// The braces fill the members by position: save, detect, choose. A new member or another order in
// the struct has to be matched here.
AclSettingsSection::Services AclSettingsSection::Services::standard() {
    return {[](const AppSettings& settings) { return settings.save(); },
            [] { return AclRegistryDetector::detectAclInstallation(); },
            [](QWidget* parent) {
                // Gives an empty string when the user cancels, which the browse step relies on.
                return QFileDialog::getOpenFileName(parent, QStringLiteral("Select ACL Executable (aclwin.exe)"), QString(),
                                                    QStringLiteral("ACL Executable (*.exe);;All files (*)"));
            }};
}

AclSettingsSection::AclSettingsSection(AppSettings& settings, Services services, QWidget* parent)
    : QWidget(parent), settings_(settings), services_(std::move(services)) {
    setObjectName(QStringLiteral("aclSettingsSection"));
    // Must come before the card is built, as its switches and header text take their first values
    // from the form.
    form_.loadFromSettings(settings_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* masterRow = borderedCard(QStringLiteral("aclMasterRow"), this);
    auto* masterLine = new QHBoxLayout(masterRow);
    masterLine->setContentsMargins(20, 14, 20, 14);
    auto* masterText = new QVBoxLayout;
    masterText->addWidget(wrapped(QStringLiteral("Develop for ACL Analytics in this app"), masterRow, TextStyle::titleMedium));
    masterText->addWidget(muted(QStringLiteral("Turn on if you use ACL Analytics here. You can then set aclwin.exe and "
                                               "script options. When off, ACL analytics settings stay hidden."),
                                masterRow));
    masterLine->addLayout(masterText, 1);
    // Starts from the settings, not the form, because this switch bypasses the form and saves
    // itself.
    master_ = new SwitchRow(QString(), settings_.aclAnalyticsEnabled, "aclAnalyticsEnabled", masterRow);
    masterLine->addWidget(master_, 0, Qt::AlignVCenter);
    connect(master_, &SwitchRow::toggled, this, &AclSettingsSection::onAclAnalyticsEnabledChanged);
    column->addWidget(masterRow);

    card_ = buildCard();
    column->addWidget(card_);

    save_ = iconTextButton(QStringLiteral("save"), QStringLiteral("Save ACL Settings"), QStringLiteral("saveAclSettings"), this);
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, &AclSettingsSection::saveSettings);
    column->addWidget(save_, 0, Qt::AlignRight);
    column->addStretch();

    // Waits until the card and the save button exist, since it ends in refresh(), which touches
    // them all.
    setPathText(QString::fromStdString(form_.aclPath()));
    refresh();
    // A path that is unset and one that is stored as empty count the same. With the feature off,
    // no search is started.
    if (settings_.aclAnalyticsEnabled && settings_.aclExecutablePath.value_or("").empty()) autoDetectOnLoad();
}

// Creates the controls and stores those that refresh() needs later. Their handlers change only the
// form, so leaving the screen without saving leaves the stored options as they were.
QFrame* AclSettingsSection::buildCard() {
    auto* card = borderedCard(QStringLiteral("aclConfigurationCard"), this);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(10);
    column->addWidget(wrapped(QStringLiteral("ACL Configuration"), card, TextStyle::titleMedium));
    column->addWidget(muted(QStringLiteral("Configure ACL-specific settings for script generation and execution."), card));
    column->addSpacing(4);
    column->addWidget(wrapped(QStringLiteral("ACL Executable Path:"), card, TextStyle::titleSmall));

    auto* pathRow = new QHBoxLayout;
    path_ = new QLineEdit(card);
    path_->setObjectName(QStringLiteral("aclExecutablePath"));
    path_->setPlaceholderText(QStringLiteral("Path to aclwin.exe"));
    // The check mark sits inside the field at its end; refresh() shows it only while the form
    // calls the path valid.
    validMark_ = path_->addAction(IconFont::icon(QStringLiteral("check_circle"), Theme::instance().color(ColorRole::success), 18),
                                  QLineEdit::TrailingPosition);
    // textEdited fires for typing but not for setText(), so this handler runs for the user's own
    // edits and setPathText() updates the form itself.
    connect(path_, &QLineEdit::textEdited, this, [this](const QString& text) {
        form_.setAclPath(text.toStdString());
        refresh();
    });
    pathRow->addWidget(path_, 1);
    detect_ = iconTextButton(QStringLiteral("search"), QStringLiteral("Auto-Detect"), QStringLiteral("aclAutoDetect"), card);
    connect(detect_, &QPushButton::clicked, this, &AclSettingsSection::autoDetectAclExecutable);
    pathRow->addWidget(detect_);
    browse_ = iconTextButton(QStringLiteral("folder_open"), QStringLiteral("Browse"), QStringLiteral("aclBrowse"), card);
    connect(browse_, &QPushButton::clicked, this, &AclSettingsSection::browseForAclExecutable);
    pathRow->addWidget(browse_);
    column->addLayout(pathRow);

    // Built empty and kept in the layout; refresh() fills it with the form's error or hides it.
    pathError_ = wrapped(QString(), card, TextStyle::bodySmall);
    pathError_->setObjectName(QStringLiteral("aclPathError"));
    pathError_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::error))));
    column->addWidget(pathError_);
    pathValid_ = wrapped(QStringLiteral("Valid ACL executable found"), card);
    pathValid_->setObjectName(QStringLiteral("aclPathValid"));
    pathValid_->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold;").arg(Theme::css(Theme::instance().color(ColorRole::success))));
    column->addWidget(pathValid_);
    column->addSpacing(6);

    detailed_ = new SwitchRow(QStringLiteral("Detailed Comments"), form_.detailedComments(), "aclDetailedComments", card);
    detailed_->setSubtitle(QStringLiteral("Include detailed comments in generated scripts"));
    // No refresh is needed here, as no other control depends on this option.
    connect(detailed_, &SwitchRow::toggled, this, [this](bool on) { form_.setDetailedComments(on); });
    column->addWidget(detailed_);
    quit_ = new SwitchRow(QStringLiteral("Quit ACL After Script Completion"), form_.quitAclAfterScript, "aclQuitAfterScript", card);
    quit_->setSubtitle(QStringLiteral("Automatically close ACL when the generated script finishes running"));
    connect(quit_, &SwitchRow::toggled, this, [this](bool on) { form_.quitAclAfterScript = on; });
    column->addWidget(quit_);
    customHeader_ = new SwitchRow(QStringLiteral("Use custom header"), form_.useCustomHeader, "aclUseCustomHeader", card);
    // Unlike the two switches above, this one decides whether the header box is visible, hence the
    // refresh.
    connect(customHeader_, &SwitchRow::toggled, this, [this](bool on) {
        form_.useCustomHeader = on;
        refresh();
    });
    column->addWidget(customHeader_);

    // One container for the label, the hint and the editor, so a single setVisible() hides all
    // three. Hiding it does not clear the text.
    headerBox_ = new QWidget(card);
    auto* header = new QVBoxLayout(headerBox_);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(wrapped(QStringLiteral("Custom Header Text:"), headerBox_, TextStyle::titleSmall));
    header->addWidget(muted(QStringLiteral("Enter custom header text to be added at the start of the ACL script:"), headerBox_));
    headerText_ = new QPlainTextEdit(QString::fromStdString(form_.customHeader), headerBox_);
    headerText_->setObjectName(QStringLiteral("aclCustomHeader"));
    headerText_->setPlaceholderText(QStringLiteral("Enter header text (supports multiple lines)"));
    headerText_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    headerText_->setFixedHeight(110);
    // Connected after the editor got its initial text, so building the card does not write back to
    // the form.
    connect(headerText_, &QPlainTextEdit::textChanged, this,
            [this] { form_.customHeader = headerText_->toPlainText().toStdString(); });
    header->addWidget(headerText_);
    column->addWidget(headerBox_);
    return card;
}

// The one way for code to set the path: the first load, browsing and both kinds of detection use
// it. setText() does not trigger the textEdited handler, so the form has to be updated by hand.
// Nothing is saved yet.
void AclSettingsSection::setPathText(const QString& path) {
    path_->setText(path);
    form_.setAclPath(path.toStdString());
    refresh();
}

// Only reads state and writes widgets, so it can be called at any time once the widgets exist, and
// more than once without harm.
void AclSettingsSection::refresh() {
    const bool enabled = settings_.aclAnalyticsEnabled;
    {
        // Setting the box from code must not look like a click. Otherwise putting the switch back
        // after a failed save could call onAclAnalyticsEnabledChanged() again and start another
        // save.
        const QSignalBlocker quiet(master_->box());
        master_->box()->setChecked(enabled);
    }
    card_->setVisible(enabled);
    save_->setVisible(enabled);
    const auto& error = form_.pathError();
    pathError_->setText(error ? QString::fromStdString(*error) : QString());
    // The label is hidden when there is no error, so an empty line takes no room in the card.
    pathError_->setVisible(error.has_value());
    pathValid_->setVisible(form_.isPathValid());
    validMark_->setVisible(form_.isPathValid());
    headerBox_->setVisible(form_.useCustomHeader);
    // Detection and saving lock each other out through the one busy flag. The path field and
    // Browse stay usable.
    detect_->setEnabled(!busy_);
    save_->setEnabled(!busy_);
    save_->setText(busy_ ? QStringLiteral("Saving...") : QStringLiteral("Save ACL Settings"));
}

void AclSettingsSection::setBusy(bool busy) {
    busy_ = busy;
    refresh();
}

// Bars go to the window under the settings screen, so the one after a save outlives the screen.
void AclSettingsSection::showMessage(const QString& text, bool success) {
    QWidget* screen = window();
    // Falls back to the section's own window when there is no parent, for example when the section
    // is shown by itself.
    QWidget* target = screen->parentWidget() ? screen->parentWidget()->window() : screen;
    MessageBar::show(target, text, success ? MessageBar::Kind::success : MessageBar::Kind::error);
}

void AclSettingsSection::browseForAclExecutable() {
    const QString chosen = services_.choose(this);
    // An empty result means the choice was cancelled, and the path entered before stays.
    if (!chosen.isEmpty()) setPathText(chosen);
}

// The quiet search: no progress box, no question, and a failure is only printed. A path that is
// found goes straight into the form, but reaches the settings only with the next save.
// silentDetectionDone is emitted whether or not something was found.
void AclSettingsSection::autoDetectOnLoad() {
    // The job copies the detect function instead of capturing `this`, so it does not touch the
    // widget while it runs; the widget is changed only in the result step.
    runInBackground<std::optional<std::string>>(
        this,
        [detect = services_.detect]() -> std::optional<std::string> {
            try {
                return detect();
            } catch (const std::exception& error) {
                std::cout << "Auto-detection on load failed: " << error.what() << '\n';
                return std::nullopt;
            }
        },
        [this](std::optional<std::string> path) {
            if (path) setPathText(QString::fromStdString(*path));
            emit silentDetectionDone();
        });
}

void AclSettingsSection::autoDetectAclExecutable() {
    // A second click while a search or a save is under way must not open another progress box.
    if (busy_) return;
    setBusy(true);
    // The box deletes itself when closed, so the result step needs a pointer that turns null if it
    // is already gone.
    QPointer<QDialog> progress = new DetectionProgress(this);
    progress->open();
    emit dialogOpened(progress);
    // Three cases in two fields: a path means found, an error means detection threw, and neither
    // means it ran but found nothing.
    struct Outcome {
        std::optional<std::string> path;
        std::optional<std::string> error;
    };
    runInBackground<Outcome>(
        this,
        [detect = services_.detect]() -> Outcome {
            try {
                return {detect(), std::nullopt};
            } catch (const std::exception& error) {
                return {std::nullopt, std::string(error.what())};
            }
        },
        [this, progress](Outcome outcome) {
            // Uses done() because reject() is disabled in this box. It closes and the busy flag is
            // cleared before any of the three outcomes opens its own message or dialog.
            if (progress) progress->done(QDialog::Accepted);
            setBusy(false);
            // The error is tested first, because the path is empty in that case too and would read
            // as not found.
            if (outcome.error) {
                showMessage(QStringLiteral("Error detecting ACL installation: ") + QString::fromStdString(*outcome.error), false);
            } else if (!outcome.path) {
                auto* notFound = new ChoiceDialog(
                    QStringLiteral("ACL Analytics Not Found"),
                    QStringLiteral("We couldn't automatically detect ACL Analytics installation. Please use the Browse "
                                   "button to manually select the aclwin.exe file."),
                    {{QStringLiteral("OK"), QDialog::Accepted, true, QStringLiteral("aclNotFoundOk")}}, QDialog::Rejected,
                    this);
                notFound->setObjectName(QStringLiteral("aclNotFoundDialog"));
                notFound->setAttribute(Qt::WA_DeleteOnClose);
                notFound->open();
                emit dialogOpened(notFound);
            } else {
                askToUseDetected(*outcome.path);
            }
        });
}

// Offers the detected path and changes the form only on Yes; closing the dialog or choosing No
// keeps the current path.
void AclSettingsSection::askToUseDetected(const std::string& path) {
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = beginDialog(dialog, QStringLiteral("aclDetectedDialog"), QStringLiteral("ACL Analytics Detected"), 520);
    column->addWidget(new QLabel(QStringLiteral("We found ACL Analytics installed at:"), dialog));
    auto* box = new QLabel(QString::fromStdString(path), dialog);
    box->setObjectName(QStringLiteral("aclDetectedPath"));
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    box->setWordWrap(true);
    // Lets the user select and copy the path, which a plain label does not.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 4px; padding: 8px; background: %2; }")
                           .arg(Theme::css(Theme::instance().color(ColorRole::outlineVariant)),
                                Theme::css(Theme::instance().color(ColorRole::surfaceVariant))));
    column->addWidget(box);
    column->addWidget(new QLabel(QStringLiteral("Would you like to use this path?"), dialog));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* no = new QPushButton(QStringLiteral("No, Browse Manually"), dialog);
    no->setObjectName(QStringLiteral("aclDetectedNo"));
    auto* yes = new QPushButton(QStringLiteral("Yes, Use This Path"), dialog);
    yes->setObjectName(QStringLiteral("aclDetectedYes"));
    yes->setDefault(true);
    buttons->addWidget(no);
    buttons->addWidget(yes);
    column->addLayout(buttons);
    connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    // Captures the path by value: the reference passed in belongs to the detection result, which
    // is gone by the time a button is clicked.
    connect(yes, &QPushButton::clicked, dialog, [this, dialog, path] {
        // Closing only schedules the deletion of the dialog, so the rest of this handler can still
        // run.
        dialog->accept();
        setPathText(QString::fromStdString(path));
        showMessage(QStringLiteral("ACL executable path set successfully!"), true);
    });
    dialog->open();
    emit dialogOpened(dialog);
}

// Applies and saves the switch at once. If turning it on cannot be saved, the settings go true and
// the card appears, then the old false is put back and the refresh hides the card and unticks the
// box.
void AclSettingsSection::onAclAnalyticsEnabledChanged(bool on) {
    const bool old = settings_.aclAnalyticsEnabled;
    settings_.aclAnalyticsEnabled = on;
    refresh();
    // Saves the settings object without the form, so edits still open in the card are not stored
    // along with the switch.
    if (!services_.save(settings_)) {
        settings_.aclAnalyticsEnabled = old;
        refresh();
        showMessage(QStringLiteral("Could not save ACL preference"), false);
        return;
    }
    // Turning the feature on without a stored path starts the same quiet search as loading the
    // screen does.
    if (on && settings_.aclExecutablePath.value_or("").empty()) autoDetectOnLoad();
}

void AclSettingsSection::saveSettings() {
    if (busy_) return;
    setBusy(true);
    // The only place where the form reaches the settings; without this step the save would write
    // the old values.
    form_.applyToSettings(settings_);
    const bool ok = services_.save(settings_);
    // Cleared before the result is looked at, so that the buttons are usable again after a failure
    // as well.
    setBusy(false);
    if (!ok) {
        showMessage(QStringLiteral("Failed to save ACL settings"), false);
        return;
    }
    // The message comes before the signal, because saved() makes the settings page accept and
    // close, and the target window is found through that page.
    showMessage(QStringLiteral("ACL settings saved successfully"), true);
    emit saved();
}

}  // namespace fernhollow::ui
