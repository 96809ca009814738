#pragma once

#include <functional>

#include <QDialog>

namespace fernhollow::ui {

// "AI Assistant Help": what the assistant does and where it is set up; its link closes the
// dialog, then opens the AI settings page.
class AiAssistantHelpDialog : public QDialog {
    Q_OBJECT
public:
    AiAssistantHelpDialog(std::function<void()> openAiSettings, QWidget* parent = nullptr);
    static AiAssistantHelpDialog* open(QWidget* parent, std::function<void()> openAiSettings);
};

}  // namespace fernhollow::ui
