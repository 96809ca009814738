#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QDialog>

#include "core/models/app_mode.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace fernhollow {
class AppSettings;
}

namespace fernhollow::ui {

class AiRequestRunner;

// The AI settings page: the master switch, the engine, each engine's key, model and address, the
// token limits and a connection test per engine with its log. It edits the settings document in
// place; Save and the switch write the file. Keys are shown hidden until the eye is pressed and
// are never written to a log line or a message.
class AiSettingsPage : public QDialog {
    Q_OBJECT
public:
    AiSettingsPage(AppSettings& settings, std::function<bool(const AppSettings&)> save, QWidget* parent = nullptr);
    ~AiSettingsPage() override;
    // Opens the page over `parent`; `saved` runs after a successful Save.
    static AiSettingsPage* open(QWidget* parent, AppSettings& settings, std::function<void()> saved,
                                std::function<bool(const AppSettings&)> save = {});

    static std::string sanitizeGeminiModel(const std::string& model);
    static constexpr int kPreferredHeight = 820;

    QCheckBox* masterSwitch() const { return master_; }
    QComboBox* engineChoice() const { return engine_; }
    QLineEdit* keyField(AIProvider provider) const;
    QLineEdit* ollamaUrlField() const { return ollamaUrl_; }
    QLineEdit* ollamaModelField() const { return ollamaModel_; }
    QLineEdit* maxResponseField() const { return maxResponse_; }
    QLineEdit* maxContextField() const { return maxContext_; }
    QPushButton* testButton(AIProvider provider) const { return tests_.at(provider).button; }
    QPlainTextEdit* testLog(AIProvider provider) const { return tests_.at(provider).log; }
    QPushButton* saveButton() const { return save_; }
    QWidget* section(AIProvider provider) const { return tests_.at(provider).section; }

signals:
    void testFinished(fernhollow::AIProvider provider, bool passed);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateAiSettings();
    void syncExpansionToProvider();
    void runTest(AIProvider provider);
    void saveSettings();
    void masterSwitched(bool on);
    void refreshLayout();
    QWidget* buildSection(AIProvider provider, const QString& title, QWidget* parent);
    QLineEdit* keyRow(const QString& label, const QString& caption, const QString& hint, const QString& name,
                      QWidget* parent, class QVBoxLayout* into);

    struct EngineTest {
        QWidget* section = nullptr;
        QWidget* body = nullptr;
        QPushButton* button = nullptr;
        QPlainTextEdit* log = nullptr;
        bool running = false;
    };

    AppSettings& settings_;
    std::function<bool(const AppSettings&)> writer_;
    AiRequestRunner* runner_;
    QCheckBox* master_;
    QWidget* panel_;
    QComboBox* engine_;
    QLineEdit* openAiKey_;
    QComboBox* openAiModel_;
    QLineEdit* geminiKey_;
    QComboBox* geminiModel_;
    QLineEdit* ollamaUrl_;
    QLineEdit* ollamaModel_;
    QLineEdit* maxResponse_;
    QLineEdit* maxContext_;
    QPushButton* save_;
    std::map<AIProvider, EngineTest> tests_;
    bool filling_ = false;
};

}  // namespace fernhollow::ui
