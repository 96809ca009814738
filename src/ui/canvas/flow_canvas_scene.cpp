/*
 * Mirrors a flow model as graphics items and turns mouse input into model changes, selection and
 * signals. The scene observes the model: model events create, move and delete the tiles and
 * connectors, while mouse handlers change the model and leave the tiles to follow. A press records
 * what was hit, moves decide whether it becomes a connection, a drag or a marquee, and the release
 * finishes it; the optional members holding that gesture state are tested in a fixed order. Tile
 * appearance is rebuilt from model, settings and gesture state in one pass, so a change to any of
 * these must be followed by a refresh.
 */
#include "ui/canvas/flow_canvas_scene.h"

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/flow_canvas/connection_rules.h"
#include "core/flow_canvas/flow_geometry.h"
#include "core/flow_canvas/flow_snap_grid.h"
#include "core/sql_executor/failure_text.h"
#include "core/flow_canvas/task_tile_text.h"
#include "core/importers/import_data_output_fields.h"
#include "core/models/app_settings.h"
#include "core/sql_executor/task_disable_state.h"
#include "ui/canvas/canvas_overlay_item.h"
#include "ui/canvas/connector_item.h"
#include "ui/canvas/task_tile_item.h"
#include "ui/canvas/task_tile_painter.h"

namespace fernhollow::ui {
namespace {

namespace geo = flow_geometry;

// Tested before the not-kept text in refreshAllLooks, so a task with both flags set shows this
// one.
constexpr const char* kStaleRunTooltip =
    "Not run since its settings or inputs changed: its output there is from an earlier run";
constexpr const char* kOutputNotKeptTooltip =
    "Ran in the last run, but its table is not kept once the project closes: Continue or Run the flow to make it "
    "again";

Point toPoint(QPointF p) {
    return Point{p.x(), p.y()};
}

QPointF toQt(Point p) {
    return QPointF(p.x, p.y);
}

// fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would ignore; callers
// pass the value through opaque() first.
QColor argb(ArgbColor color) {
    return QColor::fromRgba(color);
}

// An inactive task's colour goes 62% of the way to grey, so a hint of its hue remains. A channel
// of 255 becomes 255 + (117 - 255) * 0.62, about 169, and a channel of 0 becomes about 73.
QColor displayColor(const AnalyticsTask& task, bool inactive) {
    const QColor color = argb(opaque(task.color));
    if (!inactive) return color;
    const QColor grey(0x75, 0x75, 0x75);
    const double t = 0.62;
    return QColor::fromRgbF(color.redF() + (grey.redF() - color.redF()) * t,
                            color.greenF() + (grey.greenF() - color.greenF()) * t,
                            color.blueF() + (grey.blueF() - color.blueF()) * t);
}

// How far a badge's centre keeps from a card: its radius.
constexpr double kBadgeClearance = 11.0;

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The badge of an input of a multi-input target: its text and fill, or none.
std::optional<std::pair<QString, QColor>> badgeFor(const std::string& targetType, int index, bool ownMode) {
    const QColor blue(0x1E, 0x88, 0xE5), green(0x43, 0xA0, 0x47);
    // The index is the source's place in the target's input list, and -1 when the source isn't
    // listed there.
    if (index < 0) return std::nullopt;
    // Append numbers as many inputs as it has, counting from 1, so it must come before the cut-off
    // at two inputs below.
    if (targetType == "Append") return std::make_pair(QString::number(index + 1), QColor(Qt::black));
    if (index > 1) return std::nullopt;
    if (targetType == "Join Table") {
        // In ACL_Analytics mode the two join inputs are numbered 1 and 2 on black instead of
        // lettered L and R.
        if (!ownMode) return std::make_pair(QString::number(index + 1), QColor(Qt::black));
        return std::make_pair(QString(index == 0 ? "L" : "R"), index == 0 ? blue : green);
    }
    if (targetType == "Find and Replace") return std::make_pair(QString(index == 0 ? "F" : "R"), index == 0 ? blue : green);
    return std::nullopt;
}

}  // namespace

// Existing tasks and connectors are fed through the same handlers that later model events use.
// Tiles come first because placing a connector's badge looks at the cards of all tiles. Handlers
// tolerate the half-built state: a refresh skips tasks that have no tile yet. The content size set
// last stands until a caller passes another viewport.
FlowCanvasScene::FlowCanvasScene(FlowModel& model, QObject* parent) : QGraphicsScene(parent), model_(model) {
    setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    overlay_ = new CanvasOverlayItem();
    addItem(overlay_);
    runTimer_.setInterval(33);
    connect(&runTimer_, &QTimer::timeout, this, &FlowCanvasScene::onRunTick);
    runClock_.start();
    for (const auto& task : model_.tasks()) taskAdded(task.id);
    for (const auto& c : model_.connections()) connectorAdded({c.sourceTaskId, c.targetTaskId});
    model_.addObserver(this);
    updateContentSize(QSizeF(800, 600));
}

// Without this the model would go on calling a destroyed scene, so the model must outlive the
// scene.
FlowCanvasScene::~FlowCanvasScene() {
    model_.removeObserver(this);
}

// Tiles carry copies of several settings in their look and need the refresh; the grid is drawn
// straight from the settings, so the background needs the explicit update().
void FlowCanvasScene::setSettings(const CanvasSettings& settings) {
    settings_ = settings;
    refreshAllLooks();
    update();
}

// Null when there is no tile for the id, which callers must check.
TaskTileItem* FlowCanvasScene::tileFor(const std::string& id) const {
    auto it = tiles_.find(id);
    return it == tiles_.end() ? nullptr : it->second;
}

ConnectorItem* FlowCanvasScene::connectorFor(const ConnectorId& id) const {
    auto it = connectors_.find(id);
    return it == connectors_.end() ? nullptr : it->second;
}

// --- model events ----------------------------------------------------------------------------

void FlowCanvasScene::taskAdded(const std::string& id) {
    const AnalyticsTask* task = model_.task(id);
    // A repeated event for the same id must not create a second tile, as the map could then reach
    // only one of them.
    if (!task || tiles_.count(id)) return;
    auto* tile = new TaskTileItem(id);
    tiles_[id] = tile;
    addItem(tile);
    placeTile(*task);
    // Refreshes all tiles, not just the new one, because whether a task is inactive is computed
    // over the whole flow.
    refreshAllLooks();
    updateContentSize(viewport_);
}

void FlowCanvasScene::taskRemoved(const std::string& id) {
    auto it = tiles_.find(id);
    if (it == tiles_.end()) return;
    // Deleting a QGraphicsItem also takes it out of its scene, so only the map entry is left to
    // erase.
    delete it->second;
    tiles_.erase(it);
    const auto before = selection_.size();
    std::erase(selection_, id);
    // Each piece of gesture state naming the task has to go too: later mouse events would
    // otherwise act on an id the model no longer has.
    if (hoveredTask_ == id) hoveredTask_.reset();
    if (draggedTask_ == id) draggedTask_.reset();
    if (pressedTask_ == id) pressedTask_.reset();
    if (connectSource_ == id) {
        connectSource_.reset();
        connectEnd_.reset();
        overlay_->setDragLine(std::nullopt);
    }
    if (pendingDrop_ && pendingDrop_->sourceId == id) clearPendingDrop();
    // Sent once the gesture state is clean, and only if the removed task had been selected.
    if (before != selection_.size()) emit selectionChanged();
    refreshAllLooks();
}

// Position plays no part in a tile's look, so a move skips the full refresh and updates just the
// tile, its connectors and the scene size.
void FlowCanvasScene::taskMoved(const std::string& id) {
    const AnalyticsTask* task = model_.task(id);
    if (!task) return;
    placeTile(*task);
    updateConnectorsOf(id);
    updateContentSize(viewport_);
}

void FlowCanvasScene::taskChanged(const std::string& id) {
    const AnalyticsTask* task = model_.task(id);
    if (!task) return;
    refreshAllLooks();  // a disabled task greys everything below it
    layoutBadges(id);
    updateConnectorsOf(id);
}

void FlowCanvasScene::connectorAdded(const ConnectorId& id) {
    if (connectors_.count(id)) return;
    auto* item = new ConnectorItem(id);
    connectors_[id] = item;
    addItem(item);
    // Geometry before badges: badge positions are measured along the curve set here.
    updateConnectorGeometry(*item);
    layoutBadges(id.targetTaskId);
}

void FlowCanvasScene::connectorRemoved(const ConnectorId& id) {
    auto it = connectors_.find(id);
    if (it == connectors_.end()) return;
    // Forgotten before the item is deleted, so the next hover update doesn't look for it.
    if (emphasised_ == id) emphasised_.reset();
    delete it->second;
    connectors_.erase(it);
    // The remaining inputs may take other labels or use the freed room.
    layoutBadges(id.targetTaskId);
}

// --- items ------------------------------------------------------------------------------------

void FlowCanvasScene::placeTile(const AnalyticsTask& task) {
    if (TaskTileItem* tile = tileFor(task.id)) {
        // The stored position isn't the item's origin: the origin lies kTileTopOffset higher.
        tile->setPos(task.position.x, task.position.y - geo::kTileTopOffset);
    }
}

// Builds each tile's look from scratch, so nothing lingers from an earlier state except the
// animation phase, which is carried over on purpose. Also sets tooltips and decides whether the
// animation timer runs. It walks the whole flow because disabling one task can affect others, so
// callers on the mouse-move path first check that something has changed.
void FlowCanvasScene::refreshAllLooks() {
    const TaskDisableState disable = TaskDisableState::compute(model_.tasks(), model_.connections());
    bool animating = false;
    for (const auto& task : model_.tasks()) {
        TaskTileItem* tile = tileFor(task.id);
        if (!tile) continue;
        const bool inactive = disable.isInactive(task.id);
        const TaskTypeStyle style = TaskTypeInfo::getStyle(TaskTypeInfo::getTaskTypeFromString(task.type));
        TileLook look;
        look.type = QString::fromStdString(task.type);
        look.name = QString::fromStdString(task.name);
        // A task's own icon wins; an empty one falls back to the icon of its type.
        look.icon = QString::fromStdString(task.icon.empty() ? style.icon : task.icon);
        look.color = displayColor(task, inactive);
        for (const auto& line : TaskTileText::detailLines(task)) {
            look.details << QString::fromStdString(line.text);
            look.filterDetail = line.style == TileDetailLine::Style::italicFilter;
        }
        if (settings_.showOutputName) look.outputLine = QString::fromStdString(TaskTileText::outputLine(task));
        if (task.type == "Import Data") {
            const ImportDataFlowDisplay summary = importDataFlowDisplay(
                task.inputData, task.outputTableName, task.name,
                {task.printReportJson, task.excelImportJson, task.restApiImportJson, task.jsonImportJson,
                 task.googleSheetsImportJson});
            if (summary.isConfigured()) {
                look.importKind = QString::fromStdString(summary.kind);
                look.importName = QString::fromStdString(summary.name);
            }
        }
        look.showName = settings_.showTaskNumber;
        look.showOutputPoint = style.hasOutput;
        // Both the type and this particular task must accept input for the point to show.
        look.showInputPoint = style.hasInput && task.canAcceptInput();
        look.hovered = hoveredTask_ == task.id;
        // Glows only as the drop target of a connection being drawn, and not on the source itself.
        look.glowing = connectSource_ && hoveredTask_ == task.id && *connectSource_ != task.id;
        look.selected = std::find(selection_.begin(), selection_.end(), task.id) != selection_.end();
        look.needsAttention = task.fieldPropagationStatus != kStatusComplete;
        look.conversionWarning = !inactive && !task.conversionWarning.empty();
        look.userDisabled = disable.isUserDisabled(task.id);
        look.liveFollowed = settings_.liveFollowedTaskId == task.id;
        look.transparent = false;
        // An inactive task is shown as not processed whatever its last result, so it neither
        // pulses nor keeps the timer going.
        look.runStatus = inactive ? TaskStatus::notProcessed : task.status;
        look.staleRun = !inactive && task.status == TaskStatus::notProcessed && task.staleRun;
        look.outputNotKept = !inactive && task.status == TaskStatus::notProcessed && task.outputNotKept;
        // Kept from the current look; otherwise a refresh in the middle of a run would make the
        // pulse jump back until the next tick.
        look.runPhase = tile->look().runPhase;
        look.dark = settings_.dark;
        look.primary = settings_.primary;
        animating = animating || look.runStatus == TaskStatus::inProgress || look.runStatus == TaskStatus::failed;
        // First match wins: the reason for being inactive, a conversion warning, a run failure, a
        // stale run, output not kept. The last branch clears the text, since the tile would
        // otherwise keep a tooltip that no longer applies.
        const auto tooltip = disable.tooltipFor(task.id);
        if (inactive && tooltip) tile->setToolTip(QString::fromStdString(*tooltip));
        else if (look.conversionWarning) tile->setToolTip(QString::fromStdString(task.conversionWarning));
        else if (look.runStatus == TaskStatus::failed && !task.runError.empty())
            tile->setToolTip(QString::fromStdString(readableRunFailure(task.runError)));
        else if (look.staleRun) tile->setToolTip(QString::fromUtf8(kStaleRunTooltip));
        else if (look.outputNotKept) tile->setToolTip(QString::fromUtf8(kOutputNotKeptTooltip));
        else tile->setToolTip(QString());
        tile->setLook(std::move(look));
    }
    // The timer runs only while some tile is in progress or failed. It isn't restarted when
    // already active, because that would put off the next tick.
    if (animating && !runTimer_.isActive()) runTimer_.start();
    if (!animating) runTimer_.stop();
}

// The phase comes from one shared clock rather than from counting ticks, so late ticks don't slow
// the animation and tiles with the same status stay in step.
void FlowCanvasScene::onRunTick() {
    const double elapsed = static_cast<double>(runClock_.elapsed());
    for (auto& [id, tile] : tiles_) {
        const TaskStatus status = tile->look().runStatus;
        if (status == TaskStatus::inProgress) {
            // A sawtooth over two seconds: 500 ms gives 0.25, and at 2000 ms it drops back to 0.
            tile->setRunPhase(std::fmod(elapsed, 2000.0) / 2000.0);
        } else if (status == TaskStatus::failed) {
            // A triangle wave: 900 ms gives 0.5, 1800 ms gives 1.0, and 2700 ms gives t = 1.5 and
            // so 0.5 again.
            const double t = std::fmod(elapsed, 3600.0) / 1800.0;  // there and back every 1.8 s
            tile->setRunPhase(t <= 1.0 ? t : 2.0 - t);
        }
    }
}

void FlowCanvasScene::updateConnectorGeometry(ConnectorItem& item) {
    const AnalyticsTask* source = model_.task(item.connectorId().sourceTaskId);
    const AnalyticsTask* target = model_.task(item.connectorId().targetTaskId);
    // A connector is hidden while either of its tasks is absent from the model, and it keeps its
    // former geometry meanwhile.
    item.setVisible(source && target);
    if (!source || !target) return;
    item.setGeometry(geo::outputAnchor(source->position), geo::inputAnchor(target->position));
    item.setColors(argb(opaque(source->color)), argb(opaque(target->color)));
}

// Updates all touched curves first and lays out badges afterwards, once per target, because the
// layout compares the lengths of all curves entering a target. If A feeds B and C and is fed by X,
// moving A lays out the badges of B, C and A.
void FlowCanvasScene::updateConnectorsOf(const std::string& taskId) {
    std::vector<std::string> targets;
    for (const auto& c : model_.connections()) {
        if (c.sourceTaskId != taskId && c.targetTaskId != taskId) continue;
        if (ConnectorItem* item = connectorFor({c.sourceTaskId, c.targetTaskId})) updateConnectorGeometry(*item);
        if (std::find(targets.begin(), targets.end(), c.targetTaskId) == targets.end()) targets.push_back(c.targetTaskId);
    }
    for (const auto& target : targets) layoutBadges(target);
}

// Assigns and places the badges on all connectors entering one target. They are handled together
// because they must keep clear of each other; the curves must be up to date beforehand.
void FlowCanvasScene::layoutBadges(const std::string& targetId) {
    const AnalyticsTask* target = model_.task(targetId);
    if (!target) return;
    const bool multi = target->type == "Join Table" || target->type == "Find and Replace" || target->type == "Append";
    const bool ownMode = model_.mode() != AppMode::ACL_Analytics;
    std::vector<std::pair<ConnectorItem*, std::pair<QString, QColor>>> pending;
    for (const auto& c : model_.connections()) {
        if (c.targetTaskId != targetId) continue;
        ConnectorItem* item = connectorFor({c.sourceTaskId, c.targetTaskId});
        if (!item) continue;
        const auto& inputs = target->inputConnections;
        const auto at = std::find(inputs.begin(), inputs.end(), c.sourceTaskId);
        const int index = at == inputs.end() ? -1 : static_cast<int>(at - inputs.begin());
        const auto badge = multi ? badgeFor(target->type, index, ownMode) : std::nullopt;
        if (!badge) {
            // Clears a badge left from before, for example after the target's type has changed.
            item->setBadge(std::nullopt);
            continue;
        }
        pending.emplace_back(item, *badge);
    }
    // The shortest connector has the least room to step back along: it is placed first.
    std::stable_sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) {
        return a.first->curve().length() < b.first->curve().length();
    });
    std::vector<QRectF> cards;
    // Takes the cards of all tiles, not only the target's, since a curve can pass under unrelated
    // ones.
    for (const auto& [id, tile] : tiles_) cards.push_back(tile->mapRectToScene(TaskTilePainter::cardArea()));
    const auto onACard = [&cards](Point p) {
        return std::any_of(cards.begin(), cards.end(), [p](const QRectF& card) {
            // Growing the card by the badge radius lets a test of the centre alone stand for the
            // whole badge.
            return card.adjusted(-kBadgeClearance, -kBadgeClearance, kBadgeClearance, kBadgeClearance).contains(toQt(p));
        });
    };
    std::vector<Point> placed;
    for (const auto& [item, badge] : pending) {
        // Step back along the curve until 26 clear of the badges already placed for this target and
        // off every card (a badge under a tile is hidden); failing that, the point farthest from them.
        const ConnectorCurve& curve = item->curve();
        Point point = curve.end();
        std::optional<std::pair<double, Point>> best;
        // On a curve 100 long the tries are at 60, 52, 44 and so on down to 4, then 0. One shorter
        // than 40 gets a single try, at its start.
        for (double back = 40;; back += 8) {
            const double at = std::clamp(curve.length() - back, 0.0, curve.length());
            point = curve.pointAtLength(at);
            // With nothing placed yet this huge value passes the spacing test, so the first badge
            // takes the first point that is off the cards.
            double nearest = 1e9;
            for (Point p : placed) nearest = std::min(nearest, distance(p, point));
            const bool free = !onACard(point);
            if (nearest >= 26 && free) break;
            // Remembers the roomiest point off the cards; on a tie the earlier one stays, which is
            // nearer the target.
            if (free && (!best || nearest > best->first)) best = std::make_pair(nearest, point);
            // The start of the curve is reached, which ends the search. If every point tried lay
            // on a card there is no best, and the badge stays at the start.
            if (at <= 0) {
                if (best) point = best->second;
                break;
            }
        }
        placed.push_back(point);
        item->setBadge(ConnectorBadge{badge.first, badge.second, toQt(point)});
    }
}

// --- selection --------------------------------------------------------------------------------

void FlowCanvasScene::setSelection(std::vector<std::string> ids) {
    // Called on every move of a marquee, so an unchanged list must return without a refresh or
    // signal. The comparison includes order: the same ids in another order count as a change.
    if (ids == selection_) return;
    selection_ = std::move(ids);
    refreshAllLooks();
    emit selectionChanged();
}

void FlowCanvasScene::clearSelection() {
    // Also abandons a marquee in progress, so that the next mouse move doesn't select again.
    marquee_.reset();
    overlay_->setMarquee(std::nullopt);
    setSelection({});
}

void FlowCanvasScene::toggleSelection(const std::string& id) {
    // Works on a copy because setSelection compares the new list with the current one; editing in
    // place would look like no change.
    std::vector<std::string> next = selection_;
    auto it = std::find(next.begin(), next.end(), id);
    if (it != next.end()) next.erase(it);
    else next.push_back(id);
    setSelection(std::move(next));
}

std::optional<QRectF> FlowCanvasScene::marqueeRect() const {
    if (!marquee_) return std::nullopt;
    // The pointer may be left of or above the starting corner, which would give a negative width
    // or height without normalising.
    return QRectF(toQt(marquee_->first), toQt(marquee_->second)).normalized();
}

// --- hit tests --------------------------------------------------------------------------------

const AnalyticsTask* FlowCanvasScene::taskAtOutputPoint(Point p) const {
    // Types without an output are skipped. The result points into the model's task list, so keep
    // the id rather than the pointer once the model may change.
    for (const auto& task : model_.tasks()) {
        const TaskTypeStyle style = TaskTypeInfo::getStyle(TaskTypeInfo::getTaskTypeFromString(task.type));
        if (style.hasOutput && distance(p, geo::outputPointCentre(task.position)) <= geo::kConnectionPointRadius) {
            return &task;
        }
    }
    return nullptr;
}

const AnalyticsTask* FlowCanvasScene::taskAtCard(Point p) const {
    for (const auto& task : model_.tasks()) {
        // The clickable card is offset from the stored position: for a task at (100, 200) its
        // corner is at (110, 190).
        const FlowRect card{task.position.x + 10, task.position.y - 10, 136, 140};
        if (card.contains(p)) return &task;
    }
    return nullptr;
}

std::optional<ConnectorId> FlowCanvasScene::connectorNear(QPointF point, double tolerance) const {
    // The search gives an index into the connection list; it becomes an id at once because an
    // index shifts when connections are removed.
    const auto index = connectionNearPoint(model_.connections(), model_.tasks(), toPoint(point), tolerance);
    if (!index) return std::nullopt;
    const TaskConnection& c = model_.connections()[*index];
    return ConnectorId{c.sourceTaskId, c.targetTaskId};
}

void FlowCanvasScene::setHoveredTask(std::optional<std::string> id) {
    // Runs on mouse moves, so the costly refresh happens only when another task, or none, comes
    // under the pointer.
    if (id == hoveredTask_) return;
    hoveredTask_ = std::move(id);
    refreshAllLooks();
}

void FlowCanvasScene::updateHoverEmphasis(std::optional<QPointF> point) {
    std::optional<ConnectorId> near;
    ConnectorEmphasis emphasis;
    // A payload being dragged is caught from 20 away, the bare mouse only from 5.
    const double tolerance = payloadHover_ ? 20 : 5;
    if (point) near = connectorNear(*point, tolerance);
    if (near) {
        const ConnectorItem* item = connectorFor(*near);
        if (payloadHover_) {
            emphasis = connectorFor(*near)->emphasis();
            emphasis.kind = ConnectorEmphasis::Kind::dropGlow;
        } else if (item && distance(toPoint(*point), item->curve().midpoint()) <= 10) {
            emphasis.kind = ConnectorEmphasis::Kind::midpointHandle;
        } else {
            emphasis.kind = ConnectorEmphasis::Kind::halo;
        }
    }
    // Also true when nothing is near now, so leaving a connector clears its emphasis.
    if (emphasised_ && emphasised_ != near) {
        if (ConnectorItem* old = connectorFor(*emphasised_)) old->setEmphasis({});
    }
    emphasised_ = near;
    if (near) {
        if (ConnectorItem* item = connectorFor(*near)) {
            if (emphasis.kind != ConnectorEmphasis::Kind::dropGlow) item->setEmphasis(emphasis);
            else if (item->emphasis().kind != ConnectorEmphasis::Kind::dropGlow) item->setEmphasis(emphasis);
        }
    }
}

void FlowCanvasScene::setPayloadHover(std::optional<QPointF> point, double pulse) {
    // Set before the hover update, which picks its tolerance and emphasis by this flag. An empty
    // point ends the payload hover and clears the glow.
    payloadHover_ = point.has_value();
    updateHoverEmphasis(point);
    if (emphasised_ && payloadHover_) {
        if (ConnectorItem* item = connectorFor(*emphasised_)) {
            item->setEmphasis(ConnectorEmphasis{ConnectorEmphasis::Kind::dropGlow, pulse});
        }
    }
    if (!point) payloadHover_ = false;
}

void FlowCanvasScene::updateContentSize(QSizeF viewport) {
    // Remembered so that adding or moving a task can recompute the size without being told the
    // viewport again.
    viewport_ = viewport;
    const auto size = geo::contentSize(model_.tasks(), viewport.width(), viewport.height());
    const QRectF rect(0, 0, size.width, size.height);
    // Skipping an equal rectangle avoids needless sceneRectChanged signals to the views.
    if (sceneRect() != rect) setSceneRect(rect);
}

// --- connection drawing ------------------------------------------------------------------------

QString FlowCanvasScene::connectionHint() const {
    // An empty string means no connection is being drawn; endConnection sends the same to clear
    // the hint.
    if (!connectSource_) return {};
    if (hoveredTask_ && hoveredTask_ != connectSource_) {
        if (const AnalyticsTask* target = model_.task(*hoveredTask_)) {
            return QStringLiteral("Release to connect to ") + QString::fromStdString(target->name);
        }
    }
    return QStringLiteral("Drag to a task, or release on empty space to add a new task");
}

void FlowCanvasScene::beginConnection(const AnalyticsTask& source, Point pressed) {
    connectSource_ = source.id;
    connectEnd_ = pressed;
    // A task hovered before the press must not count as the drop target.
    hoveredTask_.reset();
    // Draws the rubber band at once, before the mouse has moved.
    moveConnection(pressed);
}

void FlowCanvasScene::moveConnection(Point p) {
    const AnalyticsTask* source = connectSource_ ? model_.task(*connectSource_) : nullptr;
    if (!source) return;
    connectEnd_ = p;
    std::optional<std::string> hovered;
    // Near the source no target is looked for, so a small movement can't connect it to a close
    // neighbour.
    if (!geo::bufferZone(source->position).contains(p)) {
        const ConnectionRules rules(model_.tasks(), model_.connections());
        for (const auto& task : model_.tasks()) {
            // Only tasks the connection rules accept can be hovered, so endConnection can take the
            // hovered task as its target.
            if (geo::hitRect(task.position).contains(p) && rules.isDragTarget(*source, task)) {
                hovered = task.id;
                break;
            }
        }
    }
    setHoveredTask(hovered);
    const AnalyticsTask* target = hovered ? model_.task(*hovered) : nullptr;
    // The band snaps to the target's input, while connectEnd_ keeps the real pointer position for
    // the drop.
    const Point end = target ? geo::inputAnchor(target->position) : p;
    overlay_->setDragLine(CanvasOverlayItem::DragLine{
        toQt(geo::outputAnchor(source->position)), toQt(end), argb(opaque(source->color)),
        target ? std::optional<Point>(target->position) : std::nullopt});
    emit connectionHintChanged(connectionHint());
}

// Needs connectSource_ and connectEnd_ to be set, as the release handler checks for the source.
// Everything is copied and reset before the model is changed, so that handlers the change sets
// off, and the refresh after it, no longer see a connection being drawn.
void FlowCanvasScene::endConnection() {
    const std::string sourceId = *connectSource_;
    const Point end = *connectEnd_;
    const std::optional<std::string> target = hoveredTask_;
    connectSource_.reset();
    connectEnd_.reset();
    hoveredTask_.reset();
    overlay_->setDragLine(std::nullopt);
    emit connectionHintChanged(QString());
    // Looked up afresh by id; if the source is gone the drop does nothing.
    const AnalyticsTask* source = model_.task(sourceId);
    if (!source) return;
    if (target && *target != sourceId) {
        model_.connectByDrag(sourceId, *target);
        refreshAllLooks();
        return;
    }
    // Empty space means outside the source's buffer zone and outside every other task, including
    // those the rules refuse. Dropping on a refused task thus neither connects nor opens the
    // picker.
    bool empty = !geo::bufferZone(source->position).contains(end);
    for (const auto& task : model_.tasks()) {
        if (task.id != sourceId && geo::hitRect(task.position).contains(end)) empty = false;
    }
    refreshAllLooks();
    if (!empty) return;
    Point anchor = end;
    if (settings_.snapToGrid) anchor = Point{double(roundToNearest20(end.x)), double(roundToNearest20(end.y))};
    // Holds the source and the drop point while the picker is open. Until clearPendingDrop is
    // called, new presses and hover updates are ignored.
    pendingDrop_ = PendingDrop{sourceId, anchor};
    // The rubber band stays while the picker is open.
    overlay_->setDragLine(CanvasOverlayItem::DragLine{toQt(geo::outputAnchor(source->position)), toQt(anchor),
                                                      argb(opaque(source->color)), std::nullopt});
    emit pendingDropChanged();
    emit pickerRequested();
}

void FlowCanvasScene::clearPendingDrop() {
    // May be called without a pending drop; it then leaves the overlay alone and sends no signal.
    if (!pendingDrop_) return;
    pendingDrop_.reset();
    overlay_->setDragLine(std::nullopt);
    emit pendingDropChanged();
}

// --- dragging tasks ----------------------------------------------------------------------------

// The tiles being dragged go over every other tile (and stay there after the drop), so a tile
// moved onto another is never hidden beneath it.
void FlowCanvasScene::raiseDraggedTiles() {
    // A group moves only when the dragged task is part of the selection. Needs draggedTask_ to be
    // set.
    const bool group = selection_.size() > 1 &&
                       std::find(selection_.begin(), selection_.end(), *draggedTask_) != selection_.end();
    const std::vector<std::string> moving = group ? selection_ : std::vector<std::string>{*draggedTask_};
    for (const auto& id : moving) {
        TaskTileItem* raised = tileFor(id);
        if (!raised) continue;
        for (const auto& other : model_.tasks()) {
            if (std::find(moving.begin(), moving.end(), other.id) != moving.end()) continue;
            // stackBefore puts an item beneath a sibling of equal z value. Lowering the others
            // leaves the order within the moving group as it was: with A, B, C stacked upwards and
            // B dragged, the result is A, C, B.
            if (TaskTileItem* below = tileFor(other.id)) below->stackBefore(raised);
        }
    }
}

// Moves the dragged task, or its whole group, through the model; tiles are placed when the model
// reports back to taskMoved. Needs draggedTask_ to be set.
void FlowCanvasScene::dragTaskTo(Point p, QPointF delta) {
    const AnalyticsTask* task = model_.task(*draggedTask_);
    if (!task) return;
    const bool group = selection_.size() > 1 &&
                       std::find(selection_.begin(), selection_.end(), task->id) != selection_.end();
    const std::vector<std::string> moving = group ? selection_ : std::vector<std::string>{task->id};
    if (settings_.snapToGrid) {
        // Taken once per drag, from the first move. Each later target is pointer plus offset, not
        // a sum of small steps, which snapping could swallow. With the task at (100, 100) and the
        // pointer at (130, 120) the offset is (-30, -20), so a pointer at (175, 120) asks for
        // (145, 100) before snapping.
        if (!grabOffset_) grabOffset_ = Point{task->position.x - p.x, task->position.y - p.y};
        const Point s = FlowSnapGrid::snapStoredPosition(Point{p.x + grabOffset_->x, p.y + grabOffset_->y},
                                                         sceneRect().width(), sceneRect().height());
        // The dragged task alone is snapped and the group shifts by the same amount, which keeps
        // the spacing between its tasks.
        model_.moveTasks(moving, s.x - task->position.x, s.y - task->position.y);
    } else {
        model_.moveTasks(moving, delta.x(), delta.y());
    }
    std::optional<std::string> under;
    for (const auto& other : model_.tasks()) {
        if (geo::dragHoverRect(other.position).contains(p)) {
            under = other.id;
            break;
        }
    }
    if (under != hoveredTask_) {
        // Only the two tiles whose glow changes repaint.
        const auto previous = hoveredTask_;
        // Set directly because setHoveredTask would refresh every tile, and this runs on every
        // move of a drag.
        hoveredTask_ = under;
        for (const auto& id : {previous, under}) {
            if (!id) continue;
            if (TaskTileItem* tile = tileFor(*id)) {
                TileLook look = tile->look();
                look.hovered = hoveredTask_ == *id;
                tile->setLook(std::move(look));
            }
        }
    }
}

// Needs marquee_ to be set. A movement under 4 counts as a click on empty space and clears the
// selection: from (10, 10) to (12, 13) is about 3.6.
void FlowCanvasScene::finishMarquee(Point end) {
    const Point start = marquee_->first;
    marquee_.reset();
    overlay_->setMarquee(std::nullopt);
    if (distance(start, end) >= 4) {
        suppressNextTap_ = true;
        setSelection(geo::tasksInRect(model_.tasks(), FlowRect::spanning(start, end)));
    } else {
        setSelection({});
    }
}

// --- mouse ------------------------------------------------------------------------------------

void FlowCanvasScene::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    const Point p = toPoint(event->scenePos());
    // Recorded even for presses that are then ignored, so the next move measures its delta from
    // here.
    pressPoint_ = lastPoint_ = event->scenePos();
    emptyPress_ = false;
    if (pendingDrop_) return;  // the picker owns the pointer
    if (event->button() == Qt::RightButton) {
        if (const AnalyticsTask* task = taskAtCard(p)) {
            emit taskContextMenuRequested(QString::fromStdString(task->id), event->screenPos());
        }
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // The order of the tests is the priority of overlapping targets: output point, card,
    // connector, empty space.
    if (const AnalyticsTask* source = taskAtOutputPoint(p)) {
        beginConnection(*source, p);
        return;
    }
    if (const AnalyticsTask* task = taskAtCard(p)) {
        // Only remembered for now: passing the drag distance turns it into a drag, and a release
        // before that into a click.
        pressedTask_ = task->id;
        return;
    }
    if (const auto near = connectorNear(event->scenePos(), 15)) {
        emit connectorActivated(QString::fromStdString(near->sourceTaskId), QString::fromStdString(near->targetTaskId));
        return;
    }
    emptyPress_ = true;
    marquee_ = std::make_pair(p, p);
}

void FlowCanvasScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    const Point p = toPoint(event->scenePos());
    const QPointF delta = event->scenePos() - lastPoint_;
    // Updated before any return, so each delta covers just one event whichever branch handles it.
    lastPoint_ = event->scenePos();
    if (connectSource_) {
        moveConnection(p);
        return;
    }
    if (pressedTask_ && !draggedTask_ &&
        (event->scenePos() - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
        // Dragging an unselected tile drops the selection and moves that tile alone; dragging a
        // selected one keeps the group. This has to happen before the moving set is worked out.
        if (std::find(selection_.begin(), selection_.end(), *pressedTask_) == selection_.end()) clearSelection();
        draggedTask_ = pressedTask_;
        grabOffset_.reset();
        setHoveredTask(std::nullopt);
        raiseDraggedTiles();
        // Opened before the first move and closed on release, so the whole drag falls within one
        // step of the model.
        model_.beginStep("Move tasks");
        // The first move counts from the press, so the tile keeps the pointer's offset.
        dragTaskTo(p, event->scenePos() - pressPoint_);
        return;
    }
    if (draggedTask_) {
        dragTaskTo(p, delta);
        return;
    }
    if (marquee_) {
        marquee_->second = p;
        overlay_->setMarquee(marqueeRect());
        // The selection follows the marquee live, not just on release.
        setSelection(geo::tasksInRect(model_.tasks(), FlowRect::spanning(marquee_->first, p)));
        return;
    }
    // Plain hovering counts only with no button held and no picker open, so it doesn't compete
    // with a gesture.
    if (event->buttons() == Qt::NoButton && !pendingDrop_) {
        const AnalyticsTask* under = taskAtCard(p);
        setHoveredTask(under ? std::optional<std::string>(under->id) : std::nullopt);
        updateHoverEmphasis(event->scenePos());
    }
}

void FlowCanvasScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    const Point p = toPoint(event->scenePos());
    if (event->button() != Qt::LeftButton) return;
    if (connectSource_) {
        endConnection();
        return;
    }
    // Must come before the pressedTask_ test: that member stays set during a drag, and the drop
    // would otherwise count as a click on the task.
    if (draggedTask_) {
        draggedTask_.reset();
        pressedTask_.reset();
        grabOffset_.reset();
        model_.endStep();
        return;
    }
    if (pressedTask_) {
        const std::string id = *pressedTask_;
        pressedTask_.reset();
        if (event->modifiers() & Qt::ShiftModifier) toggleSelection(id);
        else emit taskActivated(QString::fromStdString(id));
        return;
    }
    if (marquee_) {
        const bool tap = distance(marquee_->first, p) < 4;
        if (tap && suppressNextTap_) {
            suppressNextTap_ = false;
            marquee_.reset();
            overlay_->setMarquee(std::nullopt);
            return;
        }
        finishMarquee(p);
    }
}

void FlowCanvasScene::drawBackground(QPainter* painter, const QRectF& rect) {
    // Reimplementing drawBackground replaces the default fill, so the brush has to be painted
    // here.
    painter->fillRect(rect, backgroundBrush());
    if (!settings_.snapToGrid) return;
    QColor grey(0x9E, 0x9E, 0x9E);
    grey.setAlphaF(0.1);
    painter->setPen(QPen(grey, 1));
    const QRectF scene = sceneRect();
    // Lines lie at 18, 58, 98 and so on across, and at 14, 54, 94 down. Only those within the
    // exposed rectangle, give or take 1, are drawn: for a strip from 50 to 110 these are the
    // verticals at 58 and 98.
    for (double x = 18; x - 18 < scene.width(); x += 40) {
        if (x >= rect.left() - 1 && x <= rect.right() + 1) painter->drawLine(QPointF(x, rect.top()), QPointF(x, rect.bottom()));
    }
    for (double y = 14; y - 14 < scene.height(); y += 40) {
        if (y >= rect.top() - 1 && y <= rect.bottom() + 1) painter->drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
    }
}

}  // namespace fernhollow::ui
