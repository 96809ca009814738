#include "ui/editors/sort_fields_panel.h"

#include <algorithm>

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/editors/editor_widgets.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {

QLabel* italicLine(const QString& text, const char* objectName, bool grey) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setWordWrap(true);
    QFont font = label->font();
    font.setItalic(true);
    label->setFont(font);
    if (grey)
        label->setStyleSheet(
            QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::onSurfaceVariant))));
    return label;
}

// The two directions: the drop-down's items in its order, and the add buttons of each field.
struct SortDirectionChoice {
    const char* direction;
    const char* icon;
    const char* letter;
    const char* addTooltip;
    const char* addObjectName;
};
constexpr SortDirectionChoice kSortDirections[] = {{"ASC", "arrow_upward", "A", "Add ascending", "addAscending"},
                                                   {"DESC", "arrow_downward", "D", "Add descending", "addDescending"}};

}  // namespace

SortFieldsPanel::SortFieldsPanel(std::vector<AclField> fields, const QString& config, QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)), entries_(parseSortOrderConfig(config.toStdString())) {
    setObjectName(QStringLiteral("sortFieldsPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(boldLabel(QStringLiteral("Sort Order:")));
    entryRows_ = new QVBoxLayout;
    entryRows_->setSpacing(2);
    layout->addLayout(entryRows_);
    layout->addSpacing(8);
    if (fields_.empty()) {
        layout->addWidget(italicLine(
            QStringLiteral("No fields available. Connect this task to a data source task to see available fields."),
            "noFieldsAvailable", true));
    } else {
        layout->addWidget(boldLabel(QStringLiteral("Available Fields:")));
        layout->addWidget(buildAvailable());
    }
    refresh();
}

QWidget* SortFieldsPanel::buildAvailable() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sortAvailableFields"));
    scroll->setFrameShape(QFrame::StyledPanel);
    scroll->setFixedHeight(kAvailableListHeight);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(8, 4, 8, 4);
    rows->setSpacing(4);
    const QColor icon = Theme::instance().color(ColorRole::primary);
    for (const AclField& field : fields_) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("sortAvailableField"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* text = new QVBoxLayout;
        text->setSpacing(0);
        auto* name = new QLabel(q(field.name));
        name->setObjectName(QStringLiteral("sortAvailableName"));
        text->addWidget(name);
        text->addWidget(helpLine(QStringLiteral("Type: ") + q(field.type)));
        line->addLayout(text, 1);
        const std::string fieldName = field.name;
        for (const SortDirectionChoice& choice : kSortDirections) {
            QToolButton* button = iconButton(choice.addObjectName, QString::fromLatin1(choice.icon), icon,
                                             QString::fromLatin1(choice.addTooltip));
            const std::string chosen = choice.direction;
            connect(button, &QToolButton::clicked, this, [this, fieldName, chosen] { add(fieldName, chosen); });
            line->addWidget(button);
        }
        rows->addWidget(row);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    return scroll;
}

void SortFieldsPanel::add(const std::string& field, const std::string& direction) {
    entries_.push_back({field, direction});
    report();
}

void SortFieldsPanel::setDirection(std::size_t entry, const std::string& direction) {
    if (entry >= entries_.size()) return;
    entries_[entry].direction = direction;
    report();
}

void SortFieldsPanel::remove(std::size_t entry) {
    if (entry >= entries_.size()) return;
    entries_.erase(entries_.begin() + static_cast<long>(entry));
    report();
}

void SortFieldsPanel::report() {
    refresh();
    emit changed(QString::fromStdString(config()));
}

// The entry rows drawn afresh; the old ones go once the event that changed them is over.
void SortFieldsPanel::refresh() {
    while (QLayoutItem* item = entryRows_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    if (entries_.empty()) {
        entryRows_->addWidget(italicLine(QStringLiteral("No sort fields selected"), "noSortFields", false));
        return;
    }
    const QColor icon = Theme::instance().color(ColorRole::icon);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("sortEntry"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* name = new QLabel(q(entries_[i].field));
        name->setObjectName(QStringLiteral("sortEntryField"));
        line->addWidget(name, 1);
        auto* direction = new QComboBox;
        direction->setObjectName(QStringLiteral("sortDirection"));
        for (const SortDirectionChoice& choice : kSortDirections) {
            direction->addItem(IconFont::icon(QString::fromLatin1(choice.icon), icon, 16), QString::fromLatin1(choice.letter),
                               QString::fromLatin1(choice.direction));
        }
        direction->setCurrentIndex(std::max(0, direction->findData(q(entries_[i].direction))));
        connect(direction, &QComboBox::activated, this, [this, i, direction](int index) {
            setDirection(i, direction->itemData(index).toString().toStdString());
        });
        line->addWidget(direction);
        QToolButton* bin = iconButton("removeSortEntry", QStringLiteral("delete"), Theme::instance().color(ColorRole::error),
                                      QStringLiteral("Remove from sort"));
        connect(bin, &QToolButton::clicked, this, [this, i] { remove(i); });
        line->addWidget(bin);
        entryRows_->addWidget(row);
    }
}

}  // namespace fernhollow::ui
