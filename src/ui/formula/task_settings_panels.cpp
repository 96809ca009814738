#include "ui/formula/task_settings_panels.h"

#include <tuple>

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/utils/config_text.h"
#include "ui/shell/icon_font.h"
#include "ui/formula/layout_rows.h"

namespace fernhollow::ui {

namespace {

QLabel* bold(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* italic(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet("font-style: italic;");
    return label;
}

}  // namespace

RunningTotalsPanel::RunningTotalsPanel(const std::vector<AclField>& outputFields, const QString& config, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bold("Running Total Configuration:"));
    layout->addWidget(new QLabel("Select Numeric Field:"));
    if (outputFields.empty()) {
        layout->addWidget(italic("No fields available"));
        return;
    }
    layout->addWidget(new QLabel("Field to Sum"));
    box_ = new QComboBox;
    box_->setObjectName("fieldToSum");
    for (const AclField& field : outputFields) {
        if (config_text::toLower(field.type) == "numeric") box_->addItem(QString::fromStdString(field.name));
    }
    box_->setCurrentIndex(box_->findText(config));
    connect(box_, &QComboBox::activated, this, [this](int index) { emit changed(box_->itemText(index)); });
    layout->addWidget(box_);
}

SortFieldsPanel::SortFieldsPanel(std::vector<AclField> outputFields, const QString& config, QWidget* parent)
    : QWidget(parent), fields_(std::move(outputFields)), entries_(parseSortOrderConfig(config.toStdString())) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bold("Sort Order:"));
    entryRows_ = new QVBoxLayout;
    layout->addLayout(entryRows_);
    if (fields_.empty()) {
        auto* none = new QLabel("No fields available. Connect this task to a data source task to see available fields.");
        none->setWordWrap(true);
        none->setStyleSheet("color: gray; font-style: italic;");
        layout->addWidget(none);
    } else {
        layout->addWidget(bold("Available Fields:"));
        auto* list = new QListWidget;
        list->setObjectName("sortAvailableFields");
        list->setFixedHeight(150);
        for (const AclField& field : fields_) {
            auto* item = new QListWidgetItem(QString::fromStdString(field.name) + "\nType: " + QString::fromStdString(field.type));
            list->addItem(item);
            auto* cell = new QWidget;
            auto* row = new QHBoxLayout(cell);
            row->setContentsMargins(0, 0, 4, 0);
            row->addStretch(1);
            for (const auto& [icon, direction, tip] : {std::tuple{"arrow_upward", "ASC", "Add ascending"},
                                                      std::tuple{"arrow_downward", "DESC", "Add descending"}}) {
                auto* button = new QToolButton;
                button->setIcon(IconFont::icon(icon, palette().color(QPalette::ButtonText), 18));
                button->setToolTip(tip);
                button->setAutoRaise(true);
                const std::string name = field.name;
                const std::string dir = direction;
                connect(button, &QToolButton::clicked, this, [this, name, dir] { add(name, dir); });
                row->addWidget(button);
            }
            item->setSizeHint(QSize(item->sizeHint().width(), 44));
            list->setItemWidget(item, cell);
        }
        layout->addWidget(list);
    }
    rebuild();
}

void SortFieldsPanel::add(const std::string& field, const std::string& direction) {
    entries_.push_back({field, direction});
    rebuild();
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
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    report();
}

void SortFieldsPanel::report() {
    emit changed(QString::fromStdString(encodeSortOrderConfig(entries_)));
}

void SortFieldsPanel::rebuild() {
    clearLayoutRows(entryRows_);
    if (entries_.empty()) {
        entryRows_->addWidget(italic("No sort fields selected"));
        return;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new QLabel(QString::fromStdString(entries_[i].field)), 1);
        auto* direction = new QComboBox;
        direction->setObjectName("sortDirection");
        direction->addItem("\u2191 A", "ASC");
        direction->addItem("\u2193 D", "DESC");
        direction->setCurrentIndex(entries_[i].direction == "DESC" ? 1 : 0);
        connect(direction, &QComboBox::activated, this,
                [this, i, direction](int index) { setDirection(i, direction->itemData(index).toString().toStdString()); });
        line->addWidget(direction);
        auto* remove = new QToolButton;
        remove->setObjectName("removeSortField");
        remove->setIcon(IconFont::icon("delete", palette().color(QPalette::ButtonText), 18));
        remove->setAutoRaise(true);
        connect(remove, &QToolButton::clicked, this, [this, i] { this->remove(i); });
        line->addWidget(remove);
        entryRows_->addWidget(row);
    }
}

QWidget* buildFieldSection(const QString& title, const std::vector<AclField>& fields, const QColor& background,
                           const QColor& accent, const QString& icon) {
    auto* box = new QFrame;
    box->setObjectName("fieldSection");
    QColor border = accent;
    border.setAlphaF(0.3);
    box->setStyleSheet(QString("QFrame#fieldSection { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(background.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    auto* layout = new QVBoxLayout(box);
    auto* header = new QHBoxLayout;
    auto* glyph = new QLabel;
    glyph->setPixmap(IconFont::pixmap(icon, accent, 18));
    header->addWidget(glyph);
    auto* caption = new QLabel(title);
    caption->setStyleSheet(QString("color: %1; font-weight: bold; font-size: 14px;").arg(accent.name()));
    header->addWidget(caption, 1);
    layout->addLayout(header);
    QColor soft = accent;
    soft.setAlphaF(0.7);
    for (const AclField& field : fields) {
        QString detail = QString::fromStdString(field.type);
        if (field.decimals) detail += ", " + QString::number(*field.decimals) + " decimals";
        auto* line = new QLabel(QString("<span style='color:%1'>\u25cf</span> <b>%2</b> <span style='color:%3'>(%4)</span>")
                                    .arg(accent.name(), QString::fromStdString(field.name).toHtmlEscaped(),
                                         soft.name(QColor::HexArgb), detail.toHtmlEscaped()));
        layout->addWidget(line);
    }
    return box;
}

}  // namespace fernhollow::ui
