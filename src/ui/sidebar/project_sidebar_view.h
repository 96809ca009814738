#pragma once

#include <map>
#include <optional>
#include <string>

#include <QWidget>

#include "core/project_items/sidebar_items.h"

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace fernhollow::ui {

class SidebarTileList;

// The item the workspace shows, drawn active in its list.
struct SidebarActiveItem {
    SidebarItemKind kind = SidebarItemKind::table;
    std::string key;  // table or log name; script, flow or visualization id
};

// The own-mode project sidebar: Tables, Visual Flows, SQL Scripts, Visualizations and Logs, each
// with its "+" where the page offers one. Without a project it shows the empty state, while a list
// reloads the loading state. The view keeps no items of its own beyond what setContents gave it.
class ProjectSidebarView : public QWidget {
    Q_OBJECT
public:
    explicit ProjectSidebarView(QWidget* parent = nullptr);

    // ACL mode: the ACL project's sections (Tables, Flows, Scripts, Logs) and empty states.
    void setAclMode(bool acl);
    void setProjectOpen(bool open);
    void setContents(const SidebarContents& contents);
    void setActiveItem(const std::optional<SidebarActiveItem>& active);

    SidebarTileList* list(SidebarItemKind kind) const { return lists_.at(kind); }
    QToolButton* addButton(SidebarItemKind kind) const;
    QScrollArea* scrollArea() const { return scroll_; }

signals:
    void itemActivated(const fernhollow::SidebarItem& item);
    void itemMenuRequested(const fernhollow::SidebarItem& item, const QPoint& globalPosition);
    void addRequested(fernhollow::SidebarItemKind kind);

private:
    void addSection(QVBoxLayout* column, SidebarItemKind kind, const QString& title, const QString& addTooltip,
                    const QString& emptyText);
    void refreshPage();
    void paintAddIcon(SidebarItemKind kind);

    struct SectionTexts {
        QString title;
        QString addTooltip;
        QString empty;
    };

    QStackedWidget* pages_;
    QWidget* emptyPage_;
    QWidget* loadingPage_;
    QWidget* aclEmptyPage_;
    QWidget* aclLoadingPage_;
    std::map<SidebarItemKind, QWidget*> sections_;
    std::map<SidebarItemKind, QLabel*> titles_;
    std::map<SidebarItemKind, SectionTexts> ownTexts_;
    bool aclMode_ = false;
    QScrollArea* scroll_;
    std::map<SidebarItemKind, SidebarTileList*> lists_;
    std::map<SidebarItemKind, QLabel*> emptyLabels_;
    std::map<SidebarItemKind, QToolButton*> addButtons_;
    bool projectOpen_ = false;
    bool loading_ = false;
    std::optional<SidebarActiveItem> active_;
};

}  // namespace fernhollow::ui
