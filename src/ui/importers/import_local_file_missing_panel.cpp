/*
 * Builds a card that reports a missing source file, all in one pass of the constructor. The saved
 * path goes through detailRows, which splits it and drops empty values, and each remaining row
 * becomes a muted caption over a selectable monospace value. Saved fields, if there are some,
 * follow in a scroll area of limited height, then the buttons. The texts are read once, so other
 * contents need a new panel; only the callbacks are kept for later clicks.
 */
#include "ui/importers/import_local_file_missing_panel.h"
#include "ui/shell/qt_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/utils/config_text.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {


// Qt tries the families in order, and the style hint asks for another fixed-pitch face where none
// of them is installed.
QFont monospace() {
    QFont font(QStringLiteral("Consolas"));
    font.setFamilies({QStringLiteral("Consolas"), QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono"),
                      QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    return font;
}

// The label starts without a parent; the layout it is added to hands it to that layout's widget,
// which then owns it.
QLabel* missingPanelMutedLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(Theme::font(TextStyle::bodySmall));
    label->setStyleSheet("color: " + Theme::css(Theme::instance().color(ColorRole::onSurfaceVariant)) + ";");
    return label;
}

// Both separators count: a saved path may come from Windows.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    // The last separator of either kind cuts: "C:\data\a.csv" gives "C:\data" and "a.csv", while
    // "/a.csv" gives an empty folder and "a.csv".
    const auto cut = path.find_last_of("/\\");
    // A bare name gets "." as its folder, which detailRows recognises and leaves out.
    if (cut == std::string::npos) return {".", path};
    return {path.substr(0, cut), path.substr(cut + 1)};
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ImportLocalFileMissingPanel::detailRows(const Contents& contents) {
    // Trimmed before splitting, so a path of spaces alone counts as empty and yields no path rows.
    const std::string path = config_text::trim(contents.expectedPath);
    std::vector<std::pair<std::string, std::string>> rows;
    const auto [folder, name] = splitPath(path);
    rows.emplace_back("File name", path.empty() ? std::string() : name);
    rows.emplace_back("Full path", path);
    if (!folder.empty() && folder != "." && folder != path) rows.emplace_back("Folder", folder);
    rows.insert(rows.end(), contents.details.begin(), contents.details.end());
    // Runs after the details are added, so it also drops the caller's rows without a value; the
    // order is kept.
    std::erase_if(rows, [](const auto& row) { return row.second.empty(); });
    return rows;
}

ImportLocalFileMissingPanel::ImportLocalFileMissingPanel(const Contents& contents, std::function<void()> onChooseFile,
                                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName("importFileMissingPanel");
    const Theme& theme = Theme::instance();
    auto* outer = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    outer->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    auto* card = new QFrame;
    card->setObjectName("importFileMissingCard");
    card->setProperty("panel", "card");
    card->setMaximumWidth(640);
    card->setMinimumWidth(420);
    row->addStretch(1);
    // The card takes ten parts of the width to one for each side, until 640 pixels stop it and the
    // side stretches share the rest.
    row->addWidget(card, 10);
    row->addStretch(1);

    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    auto* heading = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(IconFont::pixmap("error_outline", theme.color(ColorRole::error), 26));
    heading->addWidget(icon);
    auto* title = new QLabel(q(contents.title));
    title->setObjectName("importFileMissingTitle");
    title->setWordWrap(true);
    QFont titleFont = Theme::font(TextStyle::titleMedium);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setStyleSheet("color: " + Theme::css(theme.color(ColorRole::error)) + ";");
    heading->addWidget(title, 1);
    layout->addLayout(heading);

    for (const auto& [label, value] : detailRows(contents)) {
        layout->addWidget(missingPanelMutedLabel(q(label)));
        auto* text = new QLabel(q(value));
        text->setObjectName("importFileMissingValue");
        // Each value label has the same object name, so this property tells which row it belongs
        // to.
        text->setProperty("detail", q(label));
        text->setFont(monospace());
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(text);
    }

    // The hint sits inside this block, so without saved fields it is not shown either.
    if (!contents.expectedFields.empty()) {
        auto* count = new QLabel("Expected fields (" + QString::number(contents.expectedFields.size()) + ")");
        count->setObjectName("importFileMissingFieldCount");
        layout->addWidget(count);
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(8, 4, 8, 4);
        rows->setSpacing(0);
        for (std::size_t i = 0; i < contents.expectedFields.size(); ++i) {
            const auto& field = contents.expectedFields[i];
            if (i > 0) {
                auto* divider = new QFrame;
                divider->setFrameShape(QFrame::HLine);
                divider->setStyleSheet("color: " + Theme::css(theme.color(ColorRole::outlineVariant)) + ";");
                rows->addWidget(divider);
            }
            auto* line = new QHBoxLayout;
            line->setContentsMargins(0, 4, 0, 4);
            auto* name = new QLabel(q(field.name));
            name->setFont(monospace());
            line->addWidget(name, 1);
            const std::string type = config_text::trim(field.type);
            auto* typeLabel = missingPanelMutedLabel(q(type.empty() ? "string" : type));
            typeLabel->setObjectName("importFileMissingFieldType");
            line->addWidget(typeLabel);
            rows->addLayout(line);
        }
        rows->addStretch(1);
        auto* scroll = new QScrollArea;
        scroll->setObjectName("importFileMissingFields");
        // Set after the rows are in, so that the list has its layout and size hint by the time the
        // scroll area takes it over.
        scroll->setWidget(list);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::StyledPanel);
        scroll->setMaximumHeight(220);
        // A short list gets its own height plus 4, so a hint of 100 gives 104; from 216 up the
        // minimum meets the 220 maximum, and a taller list scrolls.
        scroll->setMinimumHeight(std::min(220, list->sizeHint().height() + 4));
        layout->addWidget(scroll);
        if (!config_text::isBlank(contents.hint)) {
            auto* hint = missingPanelMutedLabel(q(contents.hint));
            hint->setObjectName("importFileMissingHint");
            hint->setWordWrap(true);
            layout->addWidget(hint);
        }
    }

    auto* choose = new QPushButton(IconFont::icon("folder_open", theme.color(ColorRole::onPrimary), 18),
                                   q(contents.chooseButtonLabel));
    choose->setObjectName("importFileMissingChoose");
    choose->setStyleSheet("QPushButton { background: " + Theme::css(theme.color(ColorRole::primary)) +
                          "; color: " + Theme::css(theme.color(ColorRole::onPrimary)) +
                          "; border-radius: 6px; padding: 8px 16px; }");
    // Calling an empty std::function throws, hence the test. With the panel as context, the
    // connection ends when the panel is destroyed.
    connect(choose, &QPushButton::clicked, this, [onChooseFile = std::move(onChooseFile)] {
        if (onChooseFile) onChooseFile();
    });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(choose);
    if (!contents.otherButtonLabel.empty()) {
        auto* other = new QPushButton(q(contents.otherButtonLabel));
        other->setObjectName("importFileMissingOther");
        // Copies the callback, because contents is only a reference and may be gone by the time of
        // a click.
        connect(other, &QPushButton::clicked, this, [onOther = contents.onOther] {
            if (onOther) onOther();
        });
        buttonRow->addWidget(other);
    }
    buttonRow->addStretch(1);
    layout->addSpacing(6);
    layout->addLayout(buttonRow);
}

}  // namespace fernhollow::ui
