#pragma once

#include <QFrame>
#include <QWidget>
#include <vector>

#include "core/flow_canvas/task_palette.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace fernhollow::ui {

// The list of task kinds that may follow a connection released on empty canvas. Typing
// filters, the arrow keys move the highlight (wrapping), Enter or a click picks, Escape cancels.
class ConnectionPicker : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;
    static constexpr int kMaxHeight = 460;

    ConnectionPicker(const QString& sourceName, std::vector<PaletteEntry> entries, QWidget* parent = nullptr);

    // The entries the search leaves, in order.
    std::vector<PaletteEntry> filteredEntries() const;
    int highlightedIndex() const { return highlighted_; }
    QLineEdit* searchField() const { return search_; }
    void moveHighlight(int step);
    void confirmSelection();

signals:
    void entrySelected(const fernhollow::PaletteEntry& entry);
    void cancelled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFilter();
    void setHighlight(int index, bool reveal);
    std::vector<QWidget*> visibleRows() const;

    std::vector<PaletteEntry> entries_;
    QLineEdit* search_;
    QScrollArea* scroll_;
    QWidget* rows_;
    QVBoxLayout* rowsLayout_;
    QLabel* empty_;
    std::vector<QWidget*> rowWidgets_;
    int highlighted_ = 0;
};

// The picker over the whole workspace: a faint backdrop that cancels on a click, and the picker
// at the anchor, kept 8 pixels inside.
class ConnectionPickerOverlay : public QWidget {
    Q_OBJECT
public:
    ConnectionPickerOverlay(QPoint anchor, const QString& sourceName, std::vector<PaletteEntry> entries,
                            QWidget* parent);
    ConnectionPicker* picker() const { return picker_; }
    void place();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint anchor_;
    ConnectionPicker* picker_;
};

}  // namespace fernhollow::ui
