/*
 * Creates ACL project files and scripts and shows dialogs about a project and its tables. The two
 * creating flows ask for a path or name, write through the file system or AclProjectParser, and
 * then run the caller's callbacks. The two informing ones read what they show before building its
 * widgets, so a failed read ends in a notice or message instead of a half-filled window. Their
 * dialogs open without blocking and delete themselves when closed, so a returned pointer must not
 * be used past that.
 */
#include "ui/acl/project/acl_project_dialogs.h"

#include <filesystem>
#include <fstream>
#include <iostream>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/acl/acl_project_naming.h"
#include "core/acl/acl_project_parser.h"
#include "core/acl/acl_project_summaries.h"
#include "core/utils/config_text.h"
#include "ui/acl/project/acl_messages.h"
#include "ui/dialogs/choice_dialog.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"
#include "ui/sidebar/sidebar_dialogs.h"

namespace fernhollow::ui {
namespace {

using namespace acl_messages;

// The whole content of a new project: these nine bytes, written in binary mode so that the newline
// stays a single byte on Windows.
constexpr const char* kProjectHeader = "@ACL1800\n";

// Function-local, so the default chooser exists from the first use. The returned reference lets
// setSavePathChooser replace it for later calls.
AclNewProjectDialog::SavePathChooser& savePathChooser() {
    static AclNewProjectDialog::SavePathChooser chooser = [](QWidget* parent) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Create New ACL Project"),
                                            QStringLiteral("NewProject.ACL"), QStringLiteral("ACL projects (*.ACL)"));
    };
    return chooser;
}

void writeNewProject(const std::string& path) {
    // trunc empties an existing file, which is why createNewProject asks before calling this for a
    // path that exists.
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << kProjectHeader;
    // Buffered output may fail as late as the close, so the stream is tested again afterwards.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

QDialog* newDialog(QWidget* window, const QString& objectName, const QString& title) {
    auto* dialog = new QDialog(window);
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    return dialog;
}

QLabel* glyph(const QString& name, ColorRole role, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(IconFont::pixmap(name, Theme::instance().color(role), size, parent->devicePixelRatioF()));
    return label;
}

QLabel* text(const QString& value, TextStyle style, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(value, parent);
    QFont font = Theme::font(style);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

// AcceptRole makes a click emit accepted, which closes the dialog. The object name follows from
// the label: OK gives okButton, other labels give closeButton.
void addCloseButton(QDialog* dialog, QVBoxLayout* layout, const QString& label) {
    auto* buttons = new QDialogButtonBox(dialog);
    auto* button = buttons->addButton(label, QDialogButtonBox::AcceptRole);
    button->setObjectName(label == QStringLiteral("OK") ? QStringLiteral("okButton") : QStringLiteral("closeButton"));
    button->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);
}

// A dialog with a title, a text and, when `withOk`, an "OK" button.
QDialog* notice(QWidget* window, const QString& title, const QString& message, bool withOk) {
    auto* dialog = newDialog(window, QStringLiteral("aclProjectInfoNotice"), title);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(text(title, TextStyle::titleMedium, dialog, true));
    layout->addWidget(new QLabel(message, dialog));
    if (withOk) addCloseButton(dialog, layout, QStringLiteral("OK"));
    dialog->open();
    return dialog;
}

// The box is named after its caption, for example figure_Tables, so the number labels, which share
// the name count, can be told apart by their parent.
QWidget* figure(const QString& icon, int count, const QString& label, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setProperty("panel", QStringLiteral("surfaceVariant"));
    box->setObjectName(QStringLiteral("figure_") + label);
    auto* column = new QVBoxLayout(box);
    column->setAlignment(Qt::AlignHCenter);
    auto* mark = glyph(icon, ColorRole::primary, 28, box);
    mark->setAlignment(Qt::AlignHCenter);
    column->addWidget(mark);
    auto* number = text(QString::number(count), TextStyle::headlineSmall, box, true);
    number->setObjectName(QStringLiteral("count"));
    number->setAlignment(Qt::AlignHCenter);
    column->addWidget(number);
    auto* caption = text(label, TextStyle::bodyMedium, box);
    caption->setAlignment(Qt::AlignHCenter);
    column->addWidget(caption);
    return box;
}

}  // namespace

void AclNewProjectDialog::setSavePathChooser(SavePathChooser chooser) { savePathChooser() = std::move(chooser); }

void AclNewProjectDialog::createNewProject(QWidget* window, std::function<void(const std::string&)> created) {
    try {
        const QString chosen = savePathChooser()(window);
        if (chosen.isEmpty()) return;
        // What follows uses the path newProjectPath returns, not the raw choice, so the overwrite
        // question concerns the file that gets written.
        const std::string path = AclProjectNaming::newProjectPath(chosen.toStdString());
        // Has its own try because after an overwrite question it runs from that dialog, when the
        // outer try may have ended. The captures are copies for the same reason. An exception from
        // created is reported here too, under the same message.
        auto write = [window, path, created] {
            try {
                writeNewProject(path);
                if (created) created(path);
            } catch (const std::exception& e) {
                error(window, QStringLiteral("Error creating ACL project: ") + QString::fromUtf8(e.what()));
            }
        };
        // The error-code form of exists() reports a failed check as false instead of throwing.
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) return write();
        auto* dialog = ConfirmDialog::ask(
            window, QStringLiteral("File Exists"),
            QStringLiteral("The file %1 already exists. Do you want to overwrite it?").arg(quoted(path)),
            QStringLiteral("Overwrite"), true, write);
        dialog->setObjectName(QStringLiteral("fileExistsDialog"));
    } catch (const std::exception& e) {
        error(window, QStringLiteral("Error creating ACL project: ") + QString::fromUtf8(e.what()));
    }
}

void AclNewScriptDialog::createNewScript(QWidget* window, const std::optional<std::string>& projectPath,
                                         std::function<void()> reload, std::function<void(const std::string&)> openScript) {
    if (!projectPath) return warning(window, QStringLiteral("No ACL project loaded"));
    // Copied because the name may be confirmed after this function has returned.
    const std::string path = *projectPath;
    auto* dialog = NameDialog::ask(
        window, QStringLiteral("New Script"), QString(), QStringLiteral("Script Name"), QString(), QStringLiteral("Create"),
        [window, path, reload, openScript](const QString& typed) {
            const std::string name = typed.toStdString();
            try {
                // The names are read at confirmation, not when the dialog opens, so scripts added
                // in between count as taken.
                if (AclProjectNaming::check(name, AclProjectParser::getScriptNames(path)) ==
                    AclProjectNaming::Problem::taken) {
                    return warning(window, QStringLiteral("Script %1 already exists").arg(quoted(name)));
                }
                if (!AclProjectParser::saveScript(path, name, "COMMENT New script created\n")) {
                    return error(window, QStringLiteral("Failed to create script"));
                }
                // The order is reload, open, then the message, so an exception from either
                // callback shows the error text in place of the success text.
                if (reload) reload();
                if (openScript) openScript(name);
                success(window, QStringLiteral("Script %1 created successfully").arg(quoted(name)));
            } catch (const std::exception& e) {
                error(window, QStringLiteral("Error creating script: ") + QString::fromUtf8(e.what()));
            }
        },
        QStringLiteral("Enter script name"));
    dialog->setObjectName(QStringLiteral("newAclScriptDialog"));
}

QDialog* AclProjectInfoDialog::showAclProjectInfoDialog(QWidget* window, const std::optional<std::string>& projectName,
                                                        const std::string& projectPath) {
    const QString title = QStringLiteral("ACL Project Info");
    std::error_code ec;
    // A missing file gets a notice without a button; a failed read further down gets one with OK.
    if (!std::filesystem::exists(projectPath, ec)) {
        return notice(window, title, QStringLiteral("Selected project file does not exist."), false);
    }
    try {
        // The figure counts what countedTables keeps of the parser's names, and the log line lists
        // the same set, so a surprising number can be traced to its tables.
        const auto tables = AclProjectSummaries::countedTables(AclProjectParser::getTableNames(projectPath));
        const auto scripts = AclProjectParser::getScriptNames(projectPath);
        const auto flows = AclProjectParser::getFlowNames(projectPath);
        std::cout << "ACL Project Summary - Tables included in count (" << tables.size()
                  << "): " << config_text::join(tables, ", ") << std::endl;
        auto* dialog = newDialog(window, QStringLiteral("aclProjectInfoDialog"), title);
        dialog->setMinimumWidth(420);
        auto* layout = new QVBoxLayout(dialog);
        auto* heading = new QHBoxLayout;
        heading->addWidget(glyph(QStringLiteral("folder"), ColorRole::primary, 28, dialog));
        heading->addWidget(text(title, TextStyle::titleLarge, dialog, true), 1);
        layout->addLayout(heading);
        auto* box = new QFrame(dialog);
        box->setProperty("panel", QStringLiteral("card"));
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->addWidget(text(QStringLiteral("ACL Project File loaded"), TextStyle::bodyMedium, box));
        // The extension is added here, so the name must come without one: Sales shows as
        // Sales.acl, and an absent name as Unknown.acl.
        auto* name = text(q(projectName.value_or("Unknown")) + QStringLiteral(".acl"), TextStyle::titleMedium, box, true);
        name->setObjectName(QStringLiteral("projectFileName"));
        boxLayout->addWidget(name);
        layout->addWidget(box);
        auto* figures = new QHBoxLayout;
        figures->addWidget(figure(QStringLiteral("table_chart"), static_cast<int>(tables.size()), QStringLiteral("Tables"), dialog));
        figures->addWidget(figure(QStringLiteral("code"), static_cast<int>(scripts.size()), QStringLiteral("Scripts"), dialog));
        figures->addWidget(figure(QStringLiteral("account_tree"), static_cast<int>(flows.size()), QStringLiteral("Flows"), dialog));
        layout->addLayout(figures);
        addCloseButton(dialog, layout, QStringLiteral("OK"));
        dialog->open();
        return dialog;
    } catch (const std::exception& e) {
        return notice(window, title, QStringLiteral("Error reading project info: ") + QString::fromUtf8(e.what()), true);
    }
}

QDialog* AclTablePropertiesDialog::show(QWidget* window, const std::string& tableName, const std::string& projectPath) {
    AclProjectSummaries::TableProperties properties;
    // Read before any widget exists: on failure the message bar reports it and the caller gets
    // null.
    try {
        properties = AclProjectSummaries::tableProperties(projectPath, tableName);
    } catch (const std::exception& e) {
        error(window, QStringLiteral("Error loading table properties: ") + QString::fromUtf8(e.what()));
        return nullptr;
    }
    auto* dialog = newDialog(window, QStringLiteral("aclTablePropertiesDialog"), QStringLiteral("Table Properties"));
    dialog->resize(520, 460);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(text(QStringLiteral("Table Properties"), TextStyle::titleLarge, dialog, true));
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* rows = new QGridLayout(body);
    rows->setColumnStretch(1, 1);
    int row = 0;
    // Label and value share a row, and row moves on after the value. small picks the smaller style
    // and also turns on word wrap, for long values such as a path. The lambda captures locals by
    // reference, so it must not outlive this function.
    auto addRow = [&](const QString& label, const QString& value, const QString& objectName, bool small = false) {
        rows->addWidget(text(label, TextStyle::bodyMedium, body, true), row, 0, Qt::AlignTop);
        auto* shown = text(value, small ? TextStyle::bodySmall : TextStyle::bodyMedium, body);
        shown->setObjectName(objectName);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        shown->setWordWrap(small);
        rows->addWidget(shown, row++, 1);
    };
    addRow(QStringLiteral("Table Name:"), q(properties.tableName), QStringLiteral("tableName"));
    // The size is dereferenced under the test for a location, so whoever fills TableProperties
    // must set the two together. Without a location both rows are left out.
    if (properties.location) {
        addRow(QStringLiteral("File Location:"), q(*properties.location), QStringLiteral("fileLocation"), true);
        addRow(QStringLiteral("File Size:"), q(AclProjectSummaries::formatFileSize(*properties.fileSize)),
               QStringLiteral("fileSize"));
    }
    addRow(QStringLiteral("Record Count:"),
           properties.recordCount ? q(AclProjectSummaries::groupThousands(*properties.recordCount))
                                  : QStringLiteral("Unable to determine"),
           QStringLiteral("recordCount"));
    addRow(QStringLiteral("Field Count:"), QString::number(properties.fields.size()), QStringLiteral("fieldCount"));
    // Spans both columns. With a location this is row 5 and the fields start at row 6; without
    // one, rows 3 and 4.
    rows->addWidget(text(QStringLiteral("Fields:"), TextStyle::bodyMedium, body, true), row++, 0, 1, 2);
    for (const auto& field : properties.fields) {
        // The label is rich text, so names, details and formulas are escaped: a formula with a <
        // sign could otherwise be read as markup. The two-argument arg fills both places at once,
        // so a %2 inside a field name stays as it is.
        QString line = QStringLiteral("<b>%1</b>%2").arg(q(field.name).toHtmlEscaped(), q(field.detail).toHtmlEscaped());
        if (field.formula) line += QStringLiteral("<br>&nbsp;&nbsp;&nbsp;&nbsp;Formula: ") + q(*field.formula).toHtmlEscaped();
        auto* shown = new QLabel(line, body);
        shown->setObjectName(QStringLiteral("fieldLine"));
        shown->setTextFormat(Qt::RichText);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        shown->setContentsMargins(16, 0, 0, 0);
        rows->addWidget(shown, row++, 0, 1, 2);
    }
    // row is now the first unused one; it takes the spare height and keeps the lines above packed
    // at the top.
    rows->setRowStretch(row, 1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
    addCloseButton(dialog, layout, QStringLiteral("Close"));
    dialog->open();
    return dialog;
}

}  // namespace fernhollow::ui
