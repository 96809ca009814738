#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "core/alteryx_import/alteryx_import_mapping_row.h"

namespace fernhollow {
struct AlteryxToQxjResult;
}

namespace fernhollow::ui {

class AlteryxImportReviewPanel;
class CanvasTaskStrobe;
class FlowCanvasView;
class FlowPage;
class MainWindow;

// File > "Import from Alteryx project" (own mode): the pick of a workflow file, its conversion
// off the window's thread, the name dialog, then the flow stored, its Text Input tables created,
// loaded, laid out and saved; afterwards the review panel over the canvas while rows need review,
// whose rows pan to their tasks and strobe them. Lives as long as the window's main page.
//
//   AlteryxImportCommand::install(window, *page, [sidebar] { sidebar->reload(); });
class AlteryxImportCommand : public QObject {
    Q_OBJECT
public:
    // `reloadProjectLists` runs once the import has stored something, so the new flow and tables
    // are listed.
    static AlteryxImportCommand* install(MainWindow& window, FlowPage& page,
                                         std::function<void()> reloadProjectLists = {});
    ~AlteryxImportCommand() override;

    void importFromAlteryxProject();
    // The steps after the file was picked.
    void importFile(const std::string& path);
    void locateRow(const AlteryxImportMappingRow& row);
    void dismissReview();

    AlteryxImportReviewPanel* panel() const;
    const std::vector<AlteryxImportMappingRow>& reviewRows() const { return reviewRows_; }
    CanvasTaskStrobe* strobe() const { return strobe_; }

    static constexpr int kPanelMargin = 16;

signals:
    // The import has ended, whatever the outcome (tests wait for it).
    void importFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Checked;
    AlteryxImportCommand(MainWindow& window, FlowPage& page, std::function<void()> reloadProjectLists);
    FlowCanvasView* canvas() const;
    void converted(std::shared_ptr<AlteryxToQxjResult> result);
    void importNamed(std::shared_ptr<AlteryxToQxjResult> result, const std::string& name);
    void askToReplace(std::shared_ptr<Checked> checked, const std::optional<std::string>& flowId,
                      const std::vector<std::string>& tables);
    // Stores the flow, into the flow row `flowId` when given, else into a new one.
    void store(std::shared_ptr<Checked> checked, const std::optional<std::string>& flowId);
    void afterSave(bool saved, const std::string& name, const std::shared_ptr<AlteryxToQxjResult>& result,
                   int tablesCreated, const std::optional<std::string>& tableError);
    void showReview(std::vector<AlteryxImportMappingRow> rows);
    void placePanel();
    void setCloseButtonTips(const char* tip);
    bool taskIsUnderPanel(const std::string& taskId) const;
    bool reviewIsStale() const;
    void followState();
    void fail(const std::string& message, int durationMs = 8000);

    MainWindow& window_;
    FlowPage& page_;
    std::function<void()> reloadProjectLists_;
    CanvasTaskStrobe* strobe_ = nullptr;
    QPointer<AlteryxImportReviewPanel> panel_;
    std::vector<AlteryxImportMappingRow> reviewRows_;
    std::optional<std::string> reviewFlowId_;
    // Set while the panel stands at the canvas's left, out of the way of a located task.
    bool panelOnLeft_ = false;
    int listenerId_ = 0;
};

}  // namespace fernhollow::ui
