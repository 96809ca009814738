/*
 * Builds the dialog's tiles from one of two constant tables, under a heading for each section.
 * What a tile opens comes from a process-wide registry that the constructor reads once, so an
 * importer has to be registered before the dialog is created for its tile to be enabled. A click
 * closes the dialog first and then runs the registered handler.
 */
#include "ui/sidebar/add_table_dialog.h"

#include <span>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/shell/icon_font.h"

namespace fernhollow::ui {
namespace {

// One tile. Entries of the same section must stand next to each other, because a heading is added
// whenever the section changes from one entry to the next. The key must be unique within its
// table: it names the tile, finds its importer and indexes the tile map.
struct Choice {
    const char* section;
    const char* key;
    const char* label;
    const char* glyph;
};

constexpr Choice kChoices[] = {
    {"Spreadsheets & data files", "excel", "Excel", "grid_on"},
    {"Spreadsheets & data files", "google_sheets", "Google Sheets", "cloud"},
    {"Spreadsheets & data files", "csv", "CSV", "description"},
    {"Spreadsheets & data files", "parquet", "Parquet", "view_column"},
    {"Spreadsheets & data files", "json", "JSON", "data_object"},
    {"Reports", "print_report", "Print Report", "print"},
    {"Reports", "pdf_report", "PDF Report", "picture_as_pdf"},
    {"Other sources", "import_qxj", "QXJ project", "folder"},
    {"Other sources", "import_acl", "ACL project", "folder_open"},
    {"Other sources", "import_arbutus", "Arbutus tables", "folder_special"},
    {"Beta", "rest_api", "REST API", "api"},
    {"Beta", "odbc", "ODBC", "storage"},
};

// ACL mode: tables of the open ACL project.
constexpr Choice kAclChoices[] = {
    {"Data files", "excel", "Excel", "grid_on"},
    {"Data files", "csv", "CSV", "description"},
    {"Reports", "print_report", "Print Report", "print"},
    {"Projects", "import_acl", "ACL project", "folder_open"},
};

// The map is created on the first call, so code that registers importers during static
// initialisation finds it ready whatever the order of the source files.
std::map<std::string, std::function<void(QWidget*)>>& importers() {
    static std::map<std::string, std::function<void(QWidget*)>> registry;
    return registry;
}

}  // namespace

void AddTableDialog::registerImporter(const std::string& key, std::function<void(QWidget*)> open) {
    // Registering a key again replaces its earlier handler.
    importers()[key] = std::move(open);
}

void AddTableDialog::unregisterImporter(const std::string& key) { importers().erase(key); }

// "csv" becomes "acl:csv", so the two variants can have different importers for the same choice.
std::string AddTableDialog::aclImporterKey(const std::string& key) { return "acl:" + key; }

AddTableDialog::AddTableDialog(QWidget* parent, Variant variant) : QDialog(parent) {
    setObjectName(QStringLiteral("addTableDialog"));
    setWindowTitle(QStringLiteral("Add Table"));
    auto* layout = new QVBoxLayout(this);
    QString section;
    QGridLayout* grid = nullptr;
    int column = 0;
    const bool acl = variant == Variant::aclProject;
    const std::span<const Choice> choices = acl ? std::span<const Choice>(kAclChoices) : std::span<const Choice>(kChoices);
    for (const auto& choice : choices) {
        // The first choice differs from the still unset section, so the grid exists before a tile
        // is added to it.
        if (section != QLatin1String(choice.section)) {
            section = QString::fromLatin1(choice.section);
            auto* heading = new QLabel(section, this);
            QFont font = heading->font();
            font.setBold(true);
            heading->setFont(font);
            layout->addWidget(heading);
            grid = new QGridLayout;
            // Four equal columns in every section, so that a section of two or three choices
            // lines up with the full one above it instead of spreading its tiles apart.
            for (int c = 0; c < 4; ++c) {
                // This equals the tiles' fixed width, so a column without a tile still takes up
                // its room.
                grid->setColumnMinimumWidth(c, 112);
                grid->setColumnStretch(c, 1);
            }
            layout->addLayout(grid);
            column = 0;
        }
        auto* tile = new QToolButton(this);
        tile->setObjectName(QStringLiteral("addTableChoice_") + QString::fromLatin1(choice.key));
        tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tile->setIcon(IconFont::icon(QString::fromLatin1(choice.glyph), QColor(0xFF1E88E5), 28));
        tile->setIconSize(QSize(28, 28));
        tile->setText(QString::fromUtf8(choice.label));
        tile->setFixedSize(112, 76);
        // The prefix applies to the registry lookup alone; the object name and the tile map use
        // the plain key in both variants.
        const auto found = importers().find(acl ? aclImporterKey(choice.key) : std::string(choice.key));
        if (found == importers().end()) {
            tile->setEnabled(false);
            tile->setToolTip(QStringLiteral("This importer is not available yet."));
        } else {
            // The click handler holds its own copy, so it still works if the importer is
            // unregistered while the dialog is open.
            auto open = found->second;
            connect(tile, &QToolButton::clicked, this, [this, open] {
                // The importer gets the dialog's parent as its owner, since the dialog is already
                // hidden when the importer opens. It is null if the dialog was made without a
                // parent.
                QWidget* owner = parentWidget();
                accept();
                open(owner);
            });
        }
        // The column counter runs on through a section and is split into row and column: the fifth
        // tile has counter 4 and lands in row 1, column 0.
        grid->addWidget(tile, column / 4, column % 4);
        ++column;
        tiles_[choice.key] = tile;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Takes the plain key in both variants. Disabled tiles are found too; a key the shown variant
// lacks gives null.
QToolButton* AddTableDialog::tile(const std::string& key) const {
    const auto found = tiles_.find(key);
    return found == tiles_.end() ? nullptr : found->second;
}

}  // namespace fernhollow::ui
