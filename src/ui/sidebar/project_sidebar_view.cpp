/*
 * Draws the sidebar as a stack of five pages: an empty and a loading page for each of the two
 * modes, and one scroll area with a section per item kind. The constructor builds the widgets
 * once; later calls change texts, rows, visibility and the page on top. The setters store mode,
 * project and loading flags, and refreshPage turns these three into the page to show. Clicks leave
 * as signals that carry the item or its kind, so the view opens and creates nothing itself.
 * addSection must have filled the maps keyed by kind before a setter runs, because the setters
 * index them without a check.
 */
#include "ui/sidebar/project_sidebar_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/shell/busy_spinner.h"
#include "ui/shell/colour_contrast.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"
#include "ui/sidebar/sidebar_tile_list.h"

namespace fernhollow::ui {
namespace {

// Word wrap lets a long text fold inside a narrow sidebar instead of widening the label's minimum
// size.
QLabel* greyLabel(const QString& text, int pixelSize, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #808080;"));
    label->setWordWrap(true);
    return label;
}

// The stretches above and below share the spare height, which keeps the icon and texts in the
// vertical middle. Adding the icon to the layout makes it a child of the page, whatever parent it
// was created with. An empty subtitle adds no label, as on the two loading pages.
QWidget* centredState(QWidget* icon, const QString& title, const QString& subtitle, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto* heading = greyLabel(title, 14, true, page);
    heading->setAlignment(Qt::AlignHCenter);
    layout->addWidget(heading);
    if (!subtitle.isEmpty()) {
        auto* detail = greyLabel(subtitle, 12, false, page);
        detail->setAlignment(Qt::AlignHCenter);
        layout->addWidget(detail);
    }
    layout->addStretch();
    return page;
}

// The result refers into the caller's contents, so it must not outlive them.
const std::vector<SidebarItem>& itemsOf(const SidebarContents& contents, SidebarItemKind kind) {
    switch (kind) {
        case SidebarItemKind::table: return contents.tables;
        case SidebarItemKind::flow: return contents.flows;
        case SidebarItemKind::script: return contents.scripts;
        case SidebarItemKind::visualization: return contents.visualizations;
        case SidebarItemKind::log: return contents.logs;
    }
    // Reached by a value outside the enumerators above; it gives the function a result on that
    // path too.
    return contents.tables;
}

}  // namespace

ProjectSidebarView::ProjectSidebarView(QWidget* parent) : QWidget(parent), pages_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("projectSidebar"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pages_);

    auto* storage = new QLabel(this);
    storage->setPixmap(IconFont::pixmap(QStringLiteral("storage"), QColor(0xFF9E9E9E), 48, devicePixelRatioF()));
    emptyPage_ = centredState(storage, QStringLiteral("No Fernhollow Project Loaded"),
                              QStringLiteral("Create or open a Fernhollow project to view tables"), pages_);
    emptyPage_->setObjectName(QStringLiteral("sidebarEmptyState"));
    loadingPage_ = centredState(new BusySpinner(32, this), QStringLiteral("Loading Fernhollow data..."), QString(), pages_);
    loadingPage_->setObjectName(QStringLiteral("sidebarLoadingState"));
    auto* folder = new QLabel(this);
    folder->setPixmap(IconFont::pixmap(QStringLiteral("folder"), QColor(0xFF9E9E9E), 48, devicePixelRatioF()));
    aclEmptyPage_ = centredState(folder, QStringLiteral("No ACL Project Loaded"),
                                 QStringLiteral("Select an ACL project to view tables and scripts"), pages_);
    aclEmptyPage_->setObjectName(QStringLiteral("sidebarAclEmptyState"));
    aclLoadingPage_ = centredState(new BusySpinner(32, this), QStringLiteral("Loading ACL Project..."), QString(), pages_);
    aclLoadingPage_->setObjectName(QStringLiteral("sidebarAclLoadingState"));

    scroll_ = new QScrollArea(pages_);
    scroll_->setObjectName(QStringLiteral("sidebarScroll"));
    // The content widget follows the width of the viewport, which is what makes long labels wrap
    // rather than run out of sight; the horizontal bar is off, so nothing could be scrolled into
    // view sideways.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is there from the start keeps the viewport width fixed, so tiles do not change
    // width when a list grows past the visible height.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget(scroll_);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);
    // The order of these calls is the order on screen, and the first section is the one that gets
    // no gap above it.
    addSection(column, SidebarItemKind::table, QStringLiteral("Tables"), QStringLiteral("Import table (e.g. print report)"),
               QStringLiteral("No tables available"));
    addSection(column, SidebarItemKind::flow, QStringLiteral("Visual Flows"), QStringLiteral("New Flow"),
               QStringLiteral("No visual flows available"));
    addSection(column, SidebarItemKind::script, QStringLiteral("SQL Scripts"), QStringLiteral("New SQL Script"),
               QStringLiteral("No SQL scripts available"));
    addSection(column, SidebarItemKind::visualization, QStringLiteral("Visualizations"),
               QStringLiteral("Create Visualization"), QStringLiteral("No visualizations available"));
    // The empty tooltip leaves this section without a "+".
    addSection(column, SidebarItemKind::log, QStringLiteral("Logs"), QString(), QStringLiteral("No logs available"));
    // Takes up spare height, so that a few short sections stay at the top instead of spreading
    // out.
    column->addStretch();
    scroll_->setWidget(content);

    for (auto* page : {emptyPage_, loadingPage_, aclEmptyPage_, aclLoadingPage_}) pages_->addWidget(page);
    pages_->addWidget(scroll_);
    // Has to follow the addWidget calls, since a stacked widget can switch only to a page it
    // already holds. With no project open yet, this picks the empty page.
    refreshPage();
    // The icon colour is worked out from the theme at painting time, so a theme change has to
    // paint each button again. Passing this as context ends the connection together with the view.
    connect(&Theme::instance(), &Theme::changed, this, [this] {
        for (const auto& entry : addButtons_) paintAddIcon(entry.first);
    });
}

void ProjectSidebarView::addSection(QVBoxLayout* column, SidebarItemKind kind, const QString& title,
                                    const QString& addTooltip, const QString& emptyText) {
    // Each section is one widget, so a section the mode does not have hides with its gap.
    auto* parent = new QWidget(column->parentWidget());
    auto* sectionColumn = new QVBoxLayout(parent);
    // lists_ gets its entry at the end of this method, so it is empty just for the first section:
    // 0 pixels above that one, 16 above each later one.
    sectionColumn->setContentsMargins(0, lists_.empty() ? 0 : 16, 0, 0);
    sectionColumn->setSpacing(0);
    column->addWidget(parent);
    sections_[kind] = parent;
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 4);
    auto* label = new QLabel(title, parent);
    QFont font = label->font();
    font.setPixelSize(14);
    font.setBold(true);
    label->setFont(font);
    header->addWidget(label, 1);
    titles_[kind] = label;
    // Kept so that setAclMode can put the own-mode texts back after the ACL texts replaced them.
    ownTexts_[kind] = {title, addTooltip, emptyText};
    if (!addTooltip.isEmpty()) {
        auto* add = new QToolButton(parent);
        add->setAutoRaise(true);
        add->setIconSize(QSize(18, 18));
        add->setToolTip(addTooltip);
        add->setCursor(Qt::PointingHandCursor);
        // Spaces are taken out of the title: "SQL Scripts" gives "sidebarAdd_SQLScripts". The name
        // is set once and stays the same when setAclMode changes the heading.
        add->setObjectName(QStringLiteral("sidebarAdd_") + title.simplified().remove(' '));
        connect(add, &QToolButton::clicked, this, [this, kind] { emit addRequested(kind); });
        header->addWidget(add);
        addButtons_[kind] = add;
        // Must come after the button is stored, because paintAddIcon looks it up in addButtons_.
        paintAddIcon(kind);
    }
    sectionColumn->addLayout(header);
    auto* list = new SidebarTileList(parent);
    list->setObjectName(QStringLiteral("sidebarList_") + title.simplified().remove(' '));
    connect(list, &SidebarTileList::itemActivated, this, &ProjectSidebarView::itemActivated);
    connect(list, &SidebarTileList::itemMenuRequested, this, &ProjectSidebarView::itemMenuRequested);
    sectionColumn->addWidget(list);
    // The list and this label both stay in the layout; setContents shows one of the two, depending
    // on whether there are items.
    auto* empty = greyLabel(emptyText, 12, false, parent);
    empty->setContentsMargins(8, 0, 0, 0);
    sectionColumn->addWidget(empty);
    lists_[kind] = list;
    emptyLabels_[kind] = empty;
}

// The purple and the green of the "+" are lifted where the dark panel would swallow them.
void ProjectSidebarView::paintAddIcon(SidebarItemKind kind) {
    const Theme& theme = Theme::instance();
    const QColor panel = theme.color(theme.isDark() ? ColorRole::surfaceVariant : ColorRole::surface);
    // Flows get the purple, the other kinds the green; legibleOn then adjusts either against the
    // panel colour picked above.
    const QColor color = kind == SidebarItemKind::flow ? QColor(0xFF8E24AA) : QColor(0xFF43A047);
    addButtons_[kind]->setIcon(IconFont::icon(QStringLiteral("add"), legibleOn(color, panel), 18));
}

// Returns null for a section without a "+", such as Logs. It uses find because operator[] would
// insert a null entry, which the theme handler would then try to paint.
QToolButton* ProjectSidebarView::addButton(SidebarItemKind kind) const {
    const auto found = addButtons_.find(kind);
    return found == addButtons_.end() ? nullptr : found->second;
}

void ProjectSidebarView::setAclMode(bool acl) {
    if (aclMode_ == acl) return;
    aclMode_ = acl;
    // ACL projects have flows, scripts and logs of their own and no visualizations.
    static const std::map<SidebarItemKind, SectionTexts> aclTexts = {
        {SidebarItemKind::flow, {QStringLiteral("Flows"), QStringLiteral("New Flow"), QStringLiteral("No flows available")}},
        {SidebarItemKind::script,
         {QStringLiteral("Scripts"), QStringLiteral("New Script"), QStringLiteral("No scripts available")}},
    };
    // Walks the own texts, so a kind without an ACL entry falls back to them. Entering ACL mode
    // turns "Visual Flows" into "Flows" and leaves "Tables" as it is; leaving it restores both.
    for (const auto& [kind, own] : ownTexts_) {
        const auto found = aclTexts.find(kind);
        const SectionTexts& texts = acl && found != aclTexts.end() ? found->second : own;
        titles_[kind]->setText(texts.title);
        emptyLabels_[kind]->setText(texts.empty);
        if (auto* add = addButton(kind)) add->setToolTip(texts.addTooltip);
    }
    // Hiding the section widget takes heading, button, list and empty label with it, so their own
    // visibility can stay untouched.
    sections_[SidebarItemKind::visualization]->setVisible(!acl);
    refreshPage();
}

void ProjectSidebarView::setProjectOpen(bool open) {
    projectOpen_ = open;
    refreshPage();
}

void ProjectSidebarView::setContents(const SidebarContents& contents) {
    const bool wasLoading = loading_;
    // Either flag is enough to put the loading page on top.
    loading_ = contents.tablesLoading || contents.metadataLoading;
    for (auto& [kind, list] : lists_) {
        const auto& items = itemsOf(contents, kind);
        list->setItems(items);
        list->setVisible(!items.empty());
        emptyLabels_[kind]->setVisible(items.empty());
    }
    // New rows may have moved the active item or brought it back, so its row is searched again
    // from the stored key.
    setActiveItem(active_);
    // A list that comes back after loading starts at the top.
    if (wasLoading && !loading_) scroll_->verticalScrollBar()->setValue(0);
    refreshPage();
}

// The item is remembered even when no row matches it yet; the next setContents then finds it once
// its list has arrived.
void ProjectSidebarView::setActiveItem(const std::optional<SidebarActiveItem>& active) {
    active_ = active;
    for (auto& [kind, list] : lists_) {
        // -1 stands for no active row. Lists of other kinds get it too, which clears the mark left
        // from an earlier item.
        int row = -1;
        if (active && active->kind == kind) {
            const auto& items = list->tileModel()->items();
            for (size_t i = 0; i < items.size(); ++i) {
                // Tables and logs are matched by name, the other kinds by id. With the key
                // "Orders" and a table of that name in third place, the row becomes 2; the first
                // match wins.
                const bool byName = kind == SidebarItemKind::table || kind == SidebarItemKind::log;
                if ((byName ? items[i].name : items[i].id) == active->key) {
                    row = static_cast<int>(i);
                    break;
                }
            }
        }
        list->tileModel()->setActiveRow(row);
    }
}

void ProjectSidebarView::refreshPage() {
    QWidget* empty = aclMode_ ? aclEmptyPage_ : emptyPage_;
    QWidget* loading = aclMode_ ? aclLoadingPage_ : loadingPage_;
    // A missing project outranks loading: with no project open, the empty page shows even while a
    // load is marked as running.
    pages_->setCurrentWidget(!projectOpen_ ? empty : loading_ ? loading : static_cast<QWidget*>(scroll_));
}

}  // namespace fernhollow::ui
