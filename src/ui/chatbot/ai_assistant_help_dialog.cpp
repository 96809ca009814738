/*
 * Builds the help dialog from a fixed table of text lines. The constructor walks the table in
 * order and makes a wrapped label of each entry, except a link, which becomes a flat button. An
 * entry's kind decides its font, spacing and bullet prefix. The link closes the dialog and then
 * calls the function supplied by the opener, so the dialog itself knows nothing of the settings
 * page. Closing also deletes a dialog made through open().
 */
#include "ui/chatbot/ai_assistant_help_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_frame.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace ai_assistant_help_detail {

// The constructor gives each kind its look. A plain line gets no styling, and a new kind would
// look the same until a branch is added for it there.
enum class Line { title, section, subtitle, line, bullet, indented, link };

// The text points at a string literal, so nothing has to be freed. It is read as UTF-8, which the
// arrows in some entries need.
struct HelpLine {
    Line kind;
    const char* text;
};

// Entries appear in this order, and nothing refers to them by index or count, so lines can be
// added or moved freely. A link entry runs the settings callback whatever its text says.
const HelpLine kHelp[] = {
    {Line::title, "Welcome to the AI Assistant"},
    {Line::line, "The AI Assistant helps you create, optimize, and troubleshoot workflows using natural language (ACL "
                 "Analytics and Fernhollow modes). This guide will help you get started."},
    {Line::section, "Getting Started"},
    {Line::subtitle, "1. Opening the AI Assistant:"},
    {Line::indented, "Click the AI Assistant icon in the toolbar to open the assistant panel (slides in from the right side)."},
    {Line::indented, "The assistant window will appear on the right side of your screen."},
    {Line::subtitle, "2. Asking Questions:"},
    {Line::indented, "Type your questions or requests in natural language in the message box at the bottom."},
    {Line::indented, "Examples: \"Create a workflow to find duplicates\", \"How do I join two tables?\", \"Optimize this workflow\""},
    {Line::indented, "Press Enter or click the send button to submit your message."},
    {Line::subtitle, "3. Attaching Context:"},
    {Line::indented, "Use the \"Attach Context\" button to include information about your current project."},
    {Line::indented, "You can attach tables, scripts, flows, and other project elements to help the AI understand your needs."},
    {Line::indented, "This context helps the AI provide more accurate and relevant responses."},
    {Line::section, "Features"},
    {Line::bullet, "Create Workflows: Ask the AI to create complete visual workflows from scratch."},
    {Line::bullet, "Optimize Workflows: Get suggestions to improve your existing workflows."},
    {Line::bullet, "Troubleshoot Issues: Describe problems and get solutions."},
    {Line::bullet, "Learn ACL: Ask questions about ACL concepts and best practices."},
    {Line::bullet, "Load Workflows: The AI can generate workflows that you can load directly into your workspace."},
    {Line::bullet, "Current task types: The assistant knows the full task ribbon, including Benford Analysis, Import Data "
                   "sources (CSV, JSON, REST API, Google Sheets, and others in Fernhollow), Set Variable naming, and "
                   "connection rules (for example Do SCRIPT can be followed by Set Variable)."},
    {Line::section, "Configuration"},
    {Line::line, "To configure AI Assistant settings (API keys, provider selection, etc.):"},
    {Line::link, "Open Tools \u2192 AI Settings"},
    {Line::line, "On the AI Settings page you can:"},
    {Line::indented, "Enter your API key for OpenAI"},
    {Line::indented, "Configure QXJ Rules and other advanced settings"},
    {Line::section, "Tips for Best Results"},
    {Line::bullet, "Be specific: Provide clear, detailed descriptions of what you want to accomplish."},
    {Line::bullet, "Use context: Attach relevant tables, scripts, or flows to help the AI understand your project."},
    {Line::bullet, "Iterate: If the first response isn't perfect, refine your question or ask for modifications."},
    {Line::bullet, "Review generated workflows: Always review AI-generated workflows before running them."},
    {Line::section, "Need More Help?"},
    {Line::line, "For additional help, you can:"},
    {Line::indented, "Access the main Help menu from the menu bar"},
    {Line::indented, "Use the walkthrough wizard (Help \u2192 First time walkthrough)"},
    {Line::indented, "Check the About dialog for version information"},
};

}  // namespace ai_assistant_help_detail

AiAssistantHelpDialog::AiAssistantHelpDialog(std::function<void()> openAiSettings, QWidget* parent) : QDialog(parent) {
    using namespace ai_assistant_help_detail;
    // The scroll area and the button row are both added to this column. Only the text scrolls, so
    // the Close button stays in view.
    auto* column = beginDialog(this, QStringLiteral("aiAssistantHelpDialog"), QStringLiteral("AI Assistant Help"), 700);
    auto* scroll = new QScrollArea(this);
    // Lets the body follow the width of the scroll area. The labels wrap to that width, which
    // matters because there is no horizontal scroll bar to reach text beyond the edge.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedHeight(600);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    auto* lines = new QVBoxLayout(body);
    lines->setSpacing(4);
    for (const HelpLine& line : kHelp) {
        QString text = QString::fromUtf8(line.text);
        // Bullets are added here so the table holds plain text: "Be specific" is shown as "• Be
        // specific", and an indented entry gets three spaces before its bullet.
        if (line.kind == Line::bullet) text = QStringLiteral("\u2022 ") + text;
        if (line.kind == Line::indented) text = QStringLiteral("   \u2022 ") + text;
        if (line.kind == Line::link) {
            auto* link = new QPushButton(text, body);
            link->setObjectName(QStringLiteral("aiHelpSettingsLink"));
            link->setFlat(true);
            link->setCursor(Qt::PointingHandCursor);
            // The colour is written into the style string while the dialog is being built, so a
            // later theme change does not alter this button.
            link->setStyleSheet(QStringLiteral("text-decoration: underline; border: 1px solid %1; padding: 4px 8px;")
                                    .arg(Theme::css(Theme::instance().color(ColorRole::primary))));
            // The dialog closes first, so it does not stay open over the settings page. Qt defers
            // the deletion to the event loop, so the captured callback can still be called after
            // close(). An empty callback makes the link only close the dialog.
            connect(link, &QPushButton::clicked, this, [this, openAiSettings] {
                close();
                if (openAiSettings) openAiSettings();
            });
            lines->addWidget(link, 0, Qt::AlignLeft);
            // The link is finished at this point; the code below makes labels only.
            continue;
        }
        auto* label = new QLabel(text, body);
        label->setWordWrap(true);
        if (line.kind == Line::title) {
            QFont font = Theme::font(TextStyle::titleLarge);
            // Replaces the size that came with the theme font, so the title stays at 24 pixels
            // whatever the theme's large title uses.
            font.setPixelSize(24);
            font.setBold(true);
            label->setFont(font);
        } else if (line.kind == Line::section) {
            // Extra room above a heading sets it apart from the section before it.
            lines->addSpacing(10);
            QFont font = Theme::font(TextStyle::titleMedium);
            font.setBold(true);
            label->setFont(font);
        } else if (line.kind == Line::subtitle) {
            QFont font = Theme::font(TextStyle::bodyLarge);
            font.setBold(true);
            label->setFont(font);
        }
        lines->addWidget(label);
    }
    // Takes up spare height below the last line, so a short text would stay at the top instead of
    // spreading out.
    lines->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("aiHelpClose"));
    // reject() also honours the delete-on-close attribute, so this button frees the dialog just as
    // closing the window does.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(closeButton);
    column->addLayout(buttons);
}

// Returns without waiting for the user. The dialog deletes itself on closing, so the returned
// pointer must not be used after that.
AiAssistantHelpDialog* AiAssistantHelpDialog::open(QWidget* parent, std::function<void()> openAiSettings) {
    auto* dialog = new AiAssistantHelpDialog(std::move(openAiSettings), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The class's own static open() hides the inherited one, so the base class has to be named.
    dialog->QDialog::open();
    return dialog;
}

}  // namespace fernhollow::ui
