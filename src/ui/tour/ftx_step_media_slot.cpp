/*
 * Plays a clip by having libmpv render into a QImage that the widget paints. setClip() copies the
 * asset to a temporary file, builds a player and loads the file; the player's threads then post
 * back to the widget's thread, where drainEvents() learns the video's size and renderFrame()
 * fetches frames. The size passes through applyDisplaySize() to the owner's callback, which can
 * lay itself out around it. An error on the way ends in fail(), which swaps the clip for a
 * placeholder. Once the player is released, calls still queued find no player and return.
 */
#include "ui/tour/ftx_step_media_slot.h"

#include <iostream>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "core/tour/ftx_panel_geometry.h"
#include "ui/shell/busy_spinner.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/theme.h"
#include "ui/tour/mpv_library.h"

namespace fernhollow::ui {

namespace ftx_step_media_slot_detail {

// One folder shared by all slots, made at first use; while it is empty, assetRoot() falls back to
// the executable's folder.
QString& assetRootFolder() {
    static QString folder;
    return folder;
}

// The player reads only plain files, so the clip is copied to the temporary folder first.
QString materializeAssetVideo(const std::string& asset) {
    const QString source = QDir(FtxStepMediaSlot::assetRoot()).filePath(q(asset));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + source.toStdString());
    const QByteArray bytes = in.readAll();
    // Only the file name is kept: "assets/ftx/a.mp4" becomes "ftx_a.mp4" in the temporary folder,
    // and loading it again overwrites that copy instead of adding another.
    const QString target = QDir(QDir::tempPath()).filePath(QStringLiteral("ftx_") + QFileInfo(source).fileName());
    QFile out(target);
    // A short write counts as a failure, and the flush puts the buffered bytes into the file
    // before the player opens it by its path.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() || !out.flush())
        throw std::runtime_error("cannot write " + target.toStdString());
    return target;
}

}  // namespace ftx_step_media_slot_detail

// The libmpv handle with its software render context; freeing the context first guarantees no
// callback arrives afterwards.
struct FtxStepMediaSlot::Player {
    mpv_handle* mpv = nullptr;
    mpv_render_context* render = nullptr;
    const MpvLibrary& lib = MpvLibrary::get();
    // initVideo() can throw with one or both handles still null, so each is freed only if it was
    // made.
    ~Player() {
        if (render) lib.renderContextFree(render);
        if (mpv) lib.terminateDestroy(mpv);
    }
};

FtxStepMediaSlot::FtxStepMediaSlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ftxStepMediaSlot"));
    auto* spinner = new BusySpinner(24, this);
    spinner->setObjectName(QStringLiteral("ftxMediaSpinner"));
    spinner->hide();
}

FtxStepMediaSlot::~FtxStepMediaSlot() { releaseVideo(); }

void FtxStepMediaSlot::setAssetRoot(const QString& folder) { ftx_step_media_slot_detail::assetRootFolder() = folder; }

QString FtxStepMediaSlot::assetRoot() {
    const QString& folder = ftx_step_media_slot_detail::assetRootFolder();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

void FtxStepMediaSlot::setClip(std::optional<std::string> assetPath, double maxWidth, double maxHeight,
                               SizeCallback onDisplaySizeChanged) {
    // Replaced even when the clip stays the same, so that later size reports go to the newest
    // callback.
    onDisplaySizeChanged_ = std::move(onDisplaySizeChanged);
    // A slot whose player was released by hiding does not count as the same, which makes the clip
    // load again. A failed one does, so the owner's repeated refreshes do not retry it each time.
    const bool same = assetPath == assetPath_ && maxWidth == maxWidth_ && maxHeight == maxHeight_ && (player_ || failed_);
    if (same) {
        if (nativeSize_) applyDisplaySize(*nativeSize_);
        return;
    }
    releaseVideo();
    assetPath_ = std::move(assetPath);
    maxWidth_ = maxWidth;
    maxHeight_ = maxHeight;
    initialized_ = false;
    failed_ = false;
    nativeSize_.reset();
    displaySize_.reset();
    // Without a frame paintEvent() shows the spinner, not the last picture of the previous clip.
    frame_ = QImage();
    initMedia();
}

void FtxStepMediaSlot::initMedia() {
    if (assetPath_ && !assetPath_->empty()) {
        initVideo(*assetPath_);
    } else {
        updateGeometry();
        // A step without a clip reports an empty size, so the owner keeps no room for it.
        notifyDisplaySize(QSizeF(0, 0));
    }
    update();
}

void FtxStepMediaSlot::initVideo(const std::string& asset) {
    try {
        const QString file = ftx_step_media_slot_detail::materializeAssetVideo(asset);
        // Held locally until all steps have succeeded: an exception frees the half-built player,
        // and player_ never holds one that is not ready.
        auto player = std::make_unique<Player>();
        player->mpv = player->lib.create();
        if (!player->mpv) throw std::runtime_error("the video player could not be created");
        // Options go in before initialize(). This output hands the video to the render context
        // made below, where otherwise the player would open a window of its own.
        player->lib.setOptionString(player->mpv, "vo", "libmpv");
        player->lib.setOptionString(player->mpv, "loop-file", "inf");
        player->lib.setOptionString(player->mpv, "volume", "0");
        player->lib.setOptionString(player->mpv, "audio", "no");
        player->lib.setOptionString(player->mpv, "osc", "no");
        player->lib.setOptionString(player->mpv, "terminal", "no");
        if (player->lib.initialize(player->mpv) < 0) throw std::runtime_error("the video player could not start");
        // The software API renders into plain memory, so the widget needs no OpenGL; the parameter
        // list ends at the INVALID entry.
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (player->lib.renderContextCreate(&player->render, player->mpv, params) < 0)
            throw std::runtime_error("the video output could not be created");
        // Both callbacks come from the player's threads: they only post to this widget.
        player->lib.renderContextSetUpdateCallback(
            player->render,
            [](void* slot) {
                // libmpv must not be called from inside its callbacks, hence the queued call. With
                // the widget as its context, a call still waiting when the widget is destroyed is
                // dropped.
                QMetaObject::invokeMethod(static_cast<FtxStepMediaSlot*>(slot), [slot] { static_cast<FtxStepMediaSlot*>(slot)->renderFrame(); },
                                          Qt::QueuedConnection);
            },
            this);
        player->lib.setWakeupCallback(
            player->mpv,
            [](void* slot) {
                QMetaObject::invokeMethod(static_cast<FtxStepMediaSlot*>(slot), [slot] { static_cast<FtxStepMediaSlot*>(slot)->drainEvents(); },
                                          Qt::QueuedConnection);
            },
            this);
        // The numbers 1 and 2 come back as reply_userdata, by which drainEvents() tells width from
        // height.
        player->lib.observeProperty(player->mpv, 1, "video-params/w", MPV_FORMAT_INT64);
        player->lib.observeProperty(player->mpv, 2, "video-params/h", MPV_FORMAT_INT64);
        const QByteArray path = file.toUtf8();
        const char* command[] = {"loadfile", path.constData(), nullptr};
        if (player->lib.command(player->mpv, command) < 0) throw std::runtime_error("the clip could not be opened");
        // The queued callbacks run on this widget's thread, so none is handled before this
        // function has returned and they find player_ set.
        player_ = std::move(player);
        initialized_ = true;
        update();
    } catch (const std::exception& error) {
        fail(asset, error.what());
    }
}

void FtxStepMediaSlot::fail(const std::string& asset, const std::string& error) {
    std::cout << "FTX video failed to load (" << asset << "): " << error << std::endl;
    releaseVideo();
    // Set after the release and before the size is reported, so that isPlaying(), boxSize() and
    // the painting already agree on the placeholder when the owner lays itself out.
    failed_ = true;
    updateGeometry();
    update();
    notifyDisplaySize(QSizeF(maxWidth_, FtxPanelGeometry::kMediaPlaceholderHeight));
}

void FtxStepMediaSlot::drainEvents() {
    if (!player_) return;
    std::optional<long long> width;
    std::optional<long long> height;
    while (player_) {
        // A timeout of 0 returns at once. The loop empties the queue because one wakeup can stand
        // for several events.
        mpv_event* event = player_->lib.waitEvent(player_->mpv, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        if (event->event_id == MPV_EVENT_END_FILE) {
            const auto* end = static_cast<mpv_event_end_file*>(event->data);
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                // fail() destroys the player, and the event with it, so nothing of either may be
                // touched afterwards.
                fail(assetPath_.value_or(""), player_->lib.errorString(end->error));
                return;
            }
        }
        if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
            const auto* property = static_cast<mpv_event_property*>(event->data);
            // A property that has no value yet arrives without the INT64 format, and its data must
            // not be read.
            if (property->format != MPV_FORMAT_INT64) continue;
            const long long value = *static_cast<int64_t*>(property->data);
            if (event->reply_userdata == 1) width = value;
            if (event->reply_userdata == 2) height = value;
        }
    }
    if (!player_) return;
    int64_t w = 0;
    int64_t h = 0;
    // Width and height may arrive in different rounds, so the one not reported is asked for. If
    // only the width 1280 came, the height is read here; while it is unknown h stays 0 and no size
    // is applied.
    if (!width) player_->lib.getProperty(player_->mpv, "video-params/w", MPV_FORMAT_INT64, &w);
    if (!height) player_->lib.getProperty(player_->mpv, "video-params/h", MPV_FORMAT_INT64, &h);
    const long long finalWidth = width.value_or(w);
    const long long finalHeight = height.value_or(h);
    if (finalWidth > 0 && finalHeight > 0) applyDisplaySize(QSizeF(double(finalWidth), double(finalHeight)));
}

void FtxStepMediaSlot::renderFrame() {
    // The update call must follow the player's notice, and its flags say whether there is a new
    // frame to draw.
    if (!player_ || !(player_->lib.renderContextUpdate(player_->render) & MPV_RENDER_UPDATE_FRAME)) return;
    const QSizeF box = boxSize();
    const qreal ratio = devicePixelRatioF();
    // Rendered in device pixels to stay sharp: a box of 320 by 180 at ratio 1.5 gives 480 by 270.
    // The lower bound of 1 avoids an empty image.
    int size[2] = {std::max(1, int(box.width() * ratio)), std::max(1, int(box.height() * ratio))};
    // Four bytes per pixel in the order red, green, blue, unused, which is the layout the player
    // calls "rgb0".
    QImage image(size[0], size[1], QImage::Format_RGBX8888);
    size_t stride = static_cast<size_t>(image.bytesPerLine());
    char format[] = "rgb0";
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                 {MPV_RENDER_PARAM_SW_FORMAT, format},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, image.bits()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (player_->lib.renderContextRender(player_->render, params) < 0) return;
    // The player leaves the fourth byte of each pixel as it finds it, and it is read as alpha
    // wherever the panel is composed on a translucent layer (its shadow under X): the clip would
    // show as a hole. Every pixel is made opaque.
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) line[4 * x + 3] = 0xFF;
    }
    image.setDevicePixelRatio(ratio);
    frame_ = std::move(image);
    ++frames_;
    update();
}

void FtxStepMediaSlot::applyDisplaySize(QSizeF size) {
    nativeSize_ = size;
    const auto fitted = FtxPanelGeometry::fitMediaBox({size.width(), size.height()}, maxWidth_, maxHeight_);
    const QSizeF box(fitted.width, fitted.height);
    // Events that leave the fitted box as it was must not make the owner lay itself out again.
    if (displaySize_ && *displaySize_ == box) return;
    displaySize_ = box;
    updateGeometry();
    update();
    notifyDisplaySize(box);
}

void FtxStepMediaSlot::notifyDisplaySize(QSizeF size) {
    if (onDisplaySizeChanged_) onDisplaySizeChanged_(size);
}

void FtxStepMediaSlot::releaseVideo() {
    player_.reset();  // frees the render context, then the player
    initialized_ = false;
}

void FtxStepMediaSlot::hideEvent(QHideEvent* event) {
    // Off screen the clip stops; showing the step again loads it anew.
    releaseVideo();
    // The sizes belong to the released player; with them gone the slot takes the placeholder's
    // size until the clip is loaded again.
    nativeSize_.reset();
    displaySize_.reset();
    QWidget::hideEvent(event);
}

QSizeF FtxStepMediaSlot::boxSize() const {
    if (!assetPath_ || assetPath_->empty()) return {0, 0};
    // The fitted size holds only while the clip has not failed. Loading and failure both take the
    // full width allowed and the placeholder's height.
    if (displaySize_ && !failed_) return *displaySize_;
    return {maxWidth_, FtxPanelGeometry::kMediaPlaceholderHeight};
}

QSize FtxStepMediaSlot::sizeHint() const { return boxSize().toSize(); }

void FtxStepMediaSlot::paintEvent(QPaintEvent*) {
    auto* spinner = findChild<BusySpinner*>(QStringLiteral("ftxMediaSpinner"));
    const QSizeF box = boxSize();
    if (box.isEmpty()) {
        spinner->hide();
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred across the widget and set at its top: a box 320 wide in a widget of 400 starts at x
    // = 40.
    const QRectF rect(QPointF((width() - box.width()) / 2, 0), box);
    QPainterPath clip;
    clip.addRoundedRect(rect, 8, 8);
    if (isPlaying() && !frame_.isNull()) {
        spinner->hide();
        painter.setClipPath(clip);
        painter.fillRect(rect, Qt::black);
        painter.drawImage(rect, frame_);
        return;
    }
    painter.setPen(QPen(Theme::instance().color(ColorRole::outlineVariant), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);  // the whole line inside the box
    if (!failed_) {
        // 12 is half of the spinner's 24, which centres it in the box.
        spinner->move(int(rect.center().x()) - 12, int(rect.center().y()) - 12);
        spinner->show();
        return;
    }
    spinner->hide();
    const QColor muted = Theme::instance().color(ColorRole::onSurfaceVariant);
    // The icon is 28 high and starts 30 above the centre, so it ends 2 above it; the text below
    // starts 4 under the centre, leaving a gap of 6.
    painter.drawPixmap(QPointF(rect.center().x() - 14, rect.center().y() - 30),
                       IconFont::pixmap(QStringLiteral("videocam_off"), muted, 28, devicePixelRatioF()));
    painter.setPen(muted);
    painter.setFont(Theme::font(TextStyle::bodyMedium));
    painter.drawText(QRectF(rect.left(), rect.center().y() + 4, rect.width(), 24), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("Demo video unavailable"));
}

}  // namespace fernhollow::ui
