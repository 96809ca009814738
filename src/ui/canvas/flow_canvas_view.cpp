/*
 * Turns user input around the flow canvas into operations on the shared FlowModel: drops, picker
 * choices, key presses and confirmed dialogs end in model calls, and the scene redraws from the
 * model's events. Dropped or picked payloads become tasks, and requestEditor then decides whether
 * the new task's editor opens. Three animations run here: a pulse while a payload hovers, a pan of
 * the scroll bars, and the layout glide, which keeps a model step open from start to finish. The
 * model is held by reference and must outlive the view, because teardown still unhooks from it.
 */
#include "ui/canvas/flow_canvas_view.h"

#include <algorithm>

#include <QDragEnterEvent>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <iostream>

#include "core/flow_canvas/connection_rules.h"
#include "core/flow_canvas/flow_dag_layout_engine.h"
#include "core/flow_canvas/new_task_rules.h"
#include "core/utils/config_text.h"
#include "core/visualization/visualization_flow_task_config.h"
#include "ui/canvas/connection_picker.h"
#include "ui/canvas/drag_prompt.h"
#include "ui/canvas/flow_payload.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

// A missing key and a value that is not a string both give an empty string, so callers that need
// to know whether the key was present must test payload.contains themselves.
std::string text(const nlohmann::ordered_json& payload, const char* key) {
    const auto it = payload.find(key);
    return it != payload.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Levels without a case of their own fall out of the switch and show as info.
MessageBar::Kind barKind(NoticeLevel level) {
    switch (level) {
        case NoticeLevel::success: return MessageBar::Kind::success;
        case NoticeLevel::warning: return MessageBar::Kind::warning;
        case NoticeLevel::error: return MessageBar::Kind::error;
    }
    return MessageBar::Kind::info;
}

}  // namespace

FlowCanvasView::FlowCanvasView(FlowModel& model, QWidget* parent) : QGraphicsView(parent), model_(model) {
    setObjectName(QStringLiteral("flowCanvas"));
    scene_ = new FlowCanvasScene(model_, this);
    setScene(scene_);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    setOptimizationFlags(QGraphicsView::DontSavePainterState);
    setAcceptDrops(true);
    // With tracking on, moves arrive with no button held, which hover effects depend on.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Bars that are always shown keep the viewport from changing size when the scene starts or
    // stops overflowing it.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);
    // The flow view is a panel in the theme's surface colour.
    scene_->setBackgroundBrush(Theme::instance().color(ColorRole::surface));

    prompt_ = new DragPrompt(viewport());
    // The hint is a child of the view, not of the viewport as the prompt is, so scrolling the
    // viewport's contents does not carry it along.
    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("connectionHint"));
    hint_->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0,0,0,179); border-radius: 8px;"
                                        " padding: 6px 10px; font-weight: bold; }"));
    hint_->hide();

    pulse_.setStartValue(0.0);
    pulse_.setEndValue(1.0);
    pulse_.setDuration(550);
    // A tick without a stored point is dropped, so the glow can only be drawn while a payload is
    // over the canvas.
    connect(&pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (payloadPoint_) scene_->setPayloadHover(payloadPoint_, value.toDouble());
    });
    // Each finished run flips direction and starts again, so the value swings 0 to 1 to 0, 1100 ms
    // for a full cycle. Stopping the animation does not emit finished, which is how stopPulse ends
    // the loop.
    connect(&pulse_, &QVariantAnimation::finished, this, [this] {
        pulse_.setDirection(pulse_.direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                              : QAbstractAnimation::Forward);
        pulse_.start();
    });

    model_.hooks().notice = [this](const FlowNotice& notice) { showNotice(notice); };
    connect(scene_, &FlowCanvasScene::pickerRequested, this, &FlowCanvasView::openPicker);
    connect(scene_, &FlowCanvasScene::connectionHintChanged, this, [this](const QString& hint) {
        hint_->setText(hint);
        // The label must take its new size before it is moved, since its x comes from its width: a
        // 200 px hint in a 1000 px viewport lands at x = 752, leaving 48 px on the right.
        hint_->adjustSize();
        hint_->move(viewport()->width() - hint_->width() - 48, 8);
        hint_->setVisible(!hint.isEmpty());
        hint_->raise();
    });
    // Key presses reach keyPressEvent only while the view has focus, so a selection made in the
    // scene pulls focus here for Delete to work.
    connect(scene_, &FlowCanvasScene::selectionChanged, this, [this] {
        if (!scene_->selection().empty()) setFocus();
    });
    connect(&Theme::instance(), &Theme::changed, this, [this] {
        scene_->setBackgroundBrush(Theme::instance().color(ColorRole::surface));
        // Starts from a copy of the scene's current settings so that only the two theme values
        // change and the snapping and label options survive.
        CanvasSettings settings = scene_->settings();
        settings.dark = Theme::instance().isDark();
        settings.primary = Theme::instance().color(ColorRole::primary);
        scene_->setSettings(settings);
    });
    // Theme::changed reports later changes only, so the theme in force now is applied once by
    // hand.
    CanvasSettings settings = scene_->settings();
    settings.dark = Theme::instance().isDark();
    settings.primary = Theme::instance().color(ColorRole::primary);
    scene_->setSettings(settings);

    // A small observer of its own, separate from the scene's, that rechecks the prompt whenever a
    // task appears or goes.
    struct PromptWatch : FlowModelObserver {
        FlowCanvasView* view;
        void taskAdded(const std::string&) override { view->updatePrompt(); }
        void taskRemoved(const std::string&) override { view->updatePrompt(); }
    };
    auto* watch = new PromptWatch();
    watch->view = this;
    model_.addObserver(watch);
    // destroyed is emitted from the QObject destructor, when the view's own members are already
    // gone. The lambda therefore captures the model and the observer directly and must not touch
    // the view.
    connect(this, &QObject::destroyed, [&model = model_, watch] {
        model.removeObserver(watch);
        delete watch;
    });
    updatePrompt();
}

FlowCanvasView::~FlowCanvasView() {
    if (layoutAnimation_) layoutAnimation_->stop();
    if (pan_) pan_->stop();
    // The hook's lambda captures this view, so it is removed before the model can send another
    // notice to it.
    model_.hooks().notice = nullptr;
}

void FlowCanvasView::showNotice(const FlowNotice& notice) {
    emit noticeShown(notice);
    if (window()) MessageBar::show(window(), QString::fromStdString(notice.text), barKind(notice.level), notice.durationMs);
}

void FlowCanvasView::setProjectOpen(bool open) {
    if (projectOpen_ == open) return;
    projectOpen_ = open;
    updatePrompt();
}

// Shows the prompt only when a project is open and the flow has no tasks. It is fitted to the
// viewport each time, so it is already in place when it becomes visible.
void FlowCanvasView::updatePrompt() {
    prompt_->setGeometry(viewport()->rect());
    prompt_->setVisible(projectOpen_ && model_.tasks().empty());
}

void FlowCanvasView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    scene_->updateContentSize(viewport()->size());
    updatePrompt();
    if (picker_) picker_->place();
}

void FlowCanvasView::scrollContentsBy(int dx, int dy) {
    QGraphicsView::scrollContentsBy(dx, dy);
    // Scrolling the viewport also shifts its child widgets, so the prompt is put back over the
    // visible area.
    prompt_->setGeometry(viewport()->rect());
}

// --- picker -----------------------------------------------------------------------------------

void FlowCanvasView::openPicker() {
    const auto& pending = scene_->pendingDrop();
    if (!pending) return;
    const AnalyticsTask* source = model_.task(pending->sourceId);
    if (!source) return;
    const ConnectionRules rules(model_.tasks(), model_.connections());
    const QPoint anchor = mapFromScene(QPointF(pending->anchor.x, pending->anchor.y));
    picker_ = new ConnectionPickerOverlay(anchor, QString::fromStdString(source->name),
                                          rules.connectableTaskTypesFor(*source, model_.mode()), this);
    connect(picker_->picker(), &ConnectionPicker::cancelled, this, &FlowCanvasView::closePicker);
    connect(picker_->picker(), &ConnectionPicker::entrySelected, this, &FlowCanvasView::completePicker);
}

void FlowCanvasView::closePicker() {
    scene_->clearPendingDrop();
    // This runs from a signal of the picker inside the overlay, so deletion waits for the event
    // loop. Clearing the pointer makes pickerOverlay() return null at once.
    if (picker_) picker_->deleteLater();
    picker_.clear();
    setFocus();
}

void FlowCanvasView::completePicker(const PaletteEntry& entry) {
    // This has to be a copy: closePicker clears the scene's pending drop, and the source id and
    // anchor are still needed below.
    const auto pending = scene_->pendingDrop();
    closePicker();
    if (!pending) return;
    // The new task lands inside the part of the workspace on screen.
    const QRectF visible = mapToScene(viewport()->rect()).boundingRect();
    const std::string id = model_.addConnectedTask(
        pending->sourceId, entry, pending->anchor, FlowRect{visible.left(), visible.top(), visible.width(), visible.height()});
    if (!id.empty()) requestEditor(id, false);
}

// --- drops ------------------------------------------------------------------------------------

void FlowCanvasView::dragEnterEvent(QDragEnterEvent* event) {
    const auto payload = FlowPayload::fromMime(event->mimeData());
    if (!payload || !FlowPayload::acceptedByCanvas(*payload)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void FlowCanvasView::dragMoveEvent(QDragMoveEvent* event) {
    const auto payload = FlowPayload::fromMime(event->mimeData());
    if (!payload || !FlowPayload::acceptedByCanvas(*payload)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    viewport()->setCursor(Qt::ClosedHandCursor);
    // Taking off the hot spot gives the point where the dragged image's origin lies rather than
    // the pointer: a pointer at (300, 200) with a hot spot of (20, 10) maps (280, 190). dropEvent
    // computes the same point, so the connector that glows is judged from the place where the task
    // would land.
    payloadPoint_ = mapToScene(event->position().toPoint() - FlowPayload::hotSpot(event->mimeData()));
    if (pulse_.state() != QAbstractAnimation::Running) pulse_.start();
    // Passes the new point on immediately with the pulse's current value, so the glow follows the
    // pointer without waiting for the next tick.
    scene_->setPayloadHover(payloadPoint_, pulse_.currentValue().toDouble());
}

// Ends the hover state for both a leave and a drop: no more ticks, no stored point, no glowing
// connectors and the normal cursor.
void FlowCanvasView::stopPulse() {
    pulse_.stop();
    payloadPoint_.reset();
    scene_->setPayloadHover(std::nullopt, 0);
    viewport()->unsetCursor();
}

void FlowCanvasView::dragLeaveEvent(QDragLeaveEvent* event) {
    stopPulse();
    QGraphicsView::dragLeaveEvent(event);
}

void FlowCanvasView::dropEvent(QDropEvent* event) {
    const auto payload = FlowPayload::fromMime(event->mimeData());
    const QPointF point = mapToScene(event->position().toPoint() - FlowPayload::hotSpot(event->mimeData()));
    // Runs before the payload is checked, so the glow and cursor are reset for a refused drop too.
    stopPulse();
    if (!payload || !FlowPayload::acceptedByCanvas(*payload)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    dropPayload(*payload, point);
    scene_->clearPendingDrop();
    scene_->clearSelection();
}

// The kind is chosen by key, in order: tableName, then scriptName, then a visualization, and
// otherwise the palette entry called name. An unknown entry places nothing. Visualizations are
// never inserted on a connector.
void FlowCanvasView::dropPayload(const nlohmann::ordered_json& payload, QPointF scenePoint) {
    // Free placement is clamped to the scene's non-negative quadrant, so a drop at (-15, 40) lands
    // at (0, 40). Insertion on a connector gets the raw point instead.
    const Point p{std::max(0.0, scenePoint.x()), std::max(0.0, scenePoint.y())};
    const std::string table = text(payload, "tableName");
    const std::string script = text(payload, "scriptName");
    const bool visualization = text(payload, "type") == "Visualization" || payload.contains("visualizationId");
    const PaletteEntry* entry = nullptr;
    if (payload.contains("tableName")) entry = TaskPalette::find("Open Table");
    else if (payload.contains("scriptName")) entry = TaskPalette::find("Do SCRIPT");
    else if (visualization) entry = TaskPalette::find("Visualization");
    else entry = TaskPalette::find(text(payload, "name"));
    if (!entry) return;
    const auto near = visualization ? std::nullopt : scene_->connectorNear(scenePoint, 20);
    if (near) {
        const auto result = model_.insertTaskOnConnection(*entry, Point{scenePoint.x(), scenePoint.y()}, *near, table, script);
        // A table or script that came with the drop already configures the task, so the editor is
        // asked to stay closed. The return below applies even when the insertion was not made: the
        // drop does not fall back to free placement.
        if (result.inserted) requestEditor(result.newTaskId, !table.empty() || !script.empty());
        return;
    }
    if (payload.contains("tableName")) model_.addTableTask(table, p);
    else if (payload.contains("scriptName")) model_.addScriptTask(script, p);
    else if (visualization) placeVisualization(text(payload, "visualizationId"), text(payload, "visualizationName"), p);
    else model_.addTask(*entry, p);
}

// The stored chart is read first, so the task arrives configured; its editor does not open.
void FlowCanvasView::placeVisualization(const std::string& visualizationId, const std::string& name, Point position) {
    const std::string id = config_text::trim(visualizationId);
    // The loader may answer later, after the view has been destroyed; the guarded pointer turns
    // such an answer into a no-op.
    QPointer<FlowCanvasView> self(this);
    const auto place = [self, id, name, position](const std::optional<VisualizationRecord>& record) {
        if (!self) return;
        const auto drop = VisualizationTaskDrop::fromSidebar(id, name, record);
        FlowModel& model = self->model_;
        // Placed and filled in one step: one undo undoes the drop.
        model.beginStep("Add visualization");
        const std::string taskId = model.addTask(*TaskPalette::find("Visualization"), position);
        model.editTask(taskId, [&drop](AnalyticsTask& task) {
            task.name = drop.taskName;
            task.inputData = drop.inputData;
            task.outputTableName.clear();
            // Comes last so that the status is worked out from the fields just set.
            task.updateSettingsStatus();
        });
        model.endStep();
    };
    // With no id, no open project or no loader there is nothing to read, so the task is placed at
    // once without a record.
    if (id.empty() || !projectOpen_ || !loadVisualization_) return place(std::nullopt);
    loadVisualization_(id, place);
}

void FlowCanvasView::requestEditor(const std::string& taskId, bool skipAutoEditor) {
    const AnalyticsTask* task = model_.task(taskId);
    if (!task || !NewTaskRules::opensEditorAutomatically(task->type, skipAutoEditor, projectOpen_)) return;
    const QString id = QString::fromStdString(taskId);
    // Waits for the next turn of the event loop, so the placing code has returned first. The id is
    // captured instead of the task pointer and looked up again, because the task may have been
    // removed by then.
    QTimer::singleShot(0, this, [this, id] {
        if (model_.task(id.toStdString())) emit taskEditorRequested(id);
    });
}

// --- keys -------------------------------------------------------------------------------------

void FlowCanvasView::keyPressEvent(QKeyEvent* event) {
    const bool deleteKey = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    // Repeats from a held key are left to the base class, so holding Delete asks only once.
    if (deleteKey && !event->isAutoRepeat() && !scene_->selection().empty()) {
        confirmAndDeleteSelection();
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

// Returns as soon as the dialog is open; confirmed runs later, and only for the accept button.
// Whatever it captures must still be valid then. The box deletes itself on closing.
void FlowCanvasView::confirm(const QString& name, const QString& title, const QString& question,
                             const QString& action, std::function<void()> confirmed) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, question, QMessageBox::NoButton, this);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* accept = box->addButton(action, QMessageBox::AcceptRole);
    accept->setObjectName(QStringLiteral("confirmAction"));
    // Text buttons; the destructive one in red.
    cancel->setFlat(true);
    accept->setFlat(true);
    accept->setStyleSheet(QStringLiteral("color: ") + Theme::css(Theme::instance().color(ColorRole::error)));
    connect(box, &QMessageBox::buttonClicked, this, [accept, confirmed](QAbstractButton* button) {
        if (button == accept) confirmed();
    });
    box->open();
}

void FlowCanvasView::confirmAndDeleteSelection() {
    const std::size_t count = scene_->selection().size();
    if (count == 0) return;
    // Copied so that the tasks deleted are the ones counted in the question, even if the selection
    // changes while the dialog is open.
    const std::vector<std::string> ids = scene_->selection();
    confirm(QStringLiteral("deleteTasksDialog"), QStringLiteral("Delete tasks"),
            QStringLiteral("Are you sure you want to delete %1 task%2 from the flow?").arg(count).arg(count == 1 ? "" : "s"),
            QStringLiteral("Delete"), [this, ids] {
                model_.deleteTasks(ids);
                scene_->clearSelection();
            });
}

void FlowCanvasView::confirmAndDeleteAll(std::function<void()> deleted) {
    confirm(QStringLiteral("deleteAllDialog"), QStringLiteral("Delete All Tasks"),
            QStringLiteral("Are you sure you want to delete all tasks and connections? This action cannot be undone."),
            QStringLiteral("Delete All"), [this, deleted] {
                model_.deleteAll();
                if (deleted) deleted();
            });
}

// --- auto layout --------------------------------------------------------------------------------

void FlowCanvasView::panTo(QPointF scenePoint) {
    if (pan_) pan_->stop();
    QScrollBar* bars[] = {horizontalScrollBar(), verticalScrollBar()};
    // Scrolling by how far the point lies from the viewport's middle centres it, within the range.
    const QPoint offset = mapFromScene(scenePoint) - viewport()->rect().center();
    // Read after the earlier pan was stopped, so the new one starts from wherever that one had got
    // to.
    const int from[] = {bars[0]->value(), bars[1]->value()};
    // For example, a point mapped to x = 1000 in an 800 px wide viewport is 601 right of the
    // middle (399). From a bar value of 100 that asks for 701, and a maximum of 500 limits it to
    // 500.
    const int to[] = {std::clamp(from[0] + offset.x(), bars[0]->minimum(), bars[0]->maximum()),
                      std::clamp(from[1] + offset.y(), bars[1]->minimum(), bars[1]->maximum())};
    auto* group = new QParallelAnimationGroup(this);
    for (int i = 0; i < 2; ++i) {
        auto* glide = new QPropertyAnimation(bars[i], "value", group);
        glide->setDuration(kPanMs);
        glide->setEasingCurve(QEasingCurve::OutCubic);
        glide->setStartValue(from[i]);
        glide->setEndValue(to[i]);
        group->addAnimation(glide);
    }
    pan_ = group;
    // The group deletes itself when it stops, which nulls the guarded pan_ and makes isPanning()
    // false without further bookkeeping.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void FlowCanvasView::autoLayout() {
    if (model_.tasks().empty()) {
        showNotice(FlowNotice{NoticeLevel::warning, "No tasks to layout. Please add some tasks first.", 4000});
        return;
    }
    // A second request during the glide is ignored; the pointer is reset only when the animation
    // finishes.
    if (layoutAnimation_) return;
    std::map<std::string, Point> targets;
    try {
        // Computed before the step is opened, so an exception leaves the model untouched and no
        // step pending.
        targets = FlowDagLayoutEngine(model_.connections(), model_.tasks()).compute();
    } catch (const std::exception& error) {
        std::cerr << "Error during auto layout: " << error.what() << "\n";
        showNotice(FlowNotice{NoticeLevel::error, std::string("Error applying auto layout: ") + error.what(), 4000});
        return;
    }
    std::map<std::string, Point> starts;
    for (const auto& task : model_.tasks()) starts[task.id] = task.position;
    const std::size_t count = model_.tasks().size();
    model_.beginStep("Auto layout");
    layoutAnimation_ = new QVariantAnimation(this);
    layoutAnimation_->setDuration(800);
    layoutAnimation_->setStartValue(0.0);
    layoutAnimation_->setEndValue(1.0);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // An ease-in-out curve: slow at both ends and halfway there at 400 ms.
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    layoutAnimation_->setEasingCurve(curve);
    connect(layoutAnimation_, &QVariantAnimation::valueChanged, this, [this, starts, targets](const QVariant& value) {
        const double t = value.toDouble();
        for (const auto& [id, target] : targets) {
            const auto start = starts.find(id);
            // Tasks can be deleted during the glide, so each id is checked on every tick.
            if (start == starts.end() || !model_.task(id)) continue;
            // Interpolates from the captured start, not the current position, so rounding does not
            // build up: from x = 100 to 300, t = 0.25 gives 100 * 0.75 + 300 * 0.25 = 150.
            model_.setTaskPosition(id, Point{start->second.x * (1 - t) + target.x * t,
                                             start->second.y * (1 - t) + target.y * t});
        }
    });
    connect(layoutAnimation_, &QVariantAnimation::finished, this, [this] {
        // Closes the step opened before the animation, so all the moves in between belong to it.
        model_.endStep();
        // The animation is still emitting its own signal here, so it is deleted later rather than
        // directly.
        layoutAnimation_->deleteLater();
        layoutAnimation_ = nullptr;
    });
    showNotice(FlowNotice{NoticeLevel::success, "Auto layout applied to " + std::to_string(count) + " tasks", 2000});
    layoutAnimation_->start();
}

}  // namespace fernhollow::ui
