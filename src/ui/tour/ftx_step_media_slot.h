#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QSizeF>
#include <QWidget>

namespace fernhollow::ui {

// A step's demonstration clip: played muted in a loop through libmpv, fitted into the limits the
// panel gives, with a spinner while it loads and "Demo video unavailable" when it cannot play.
// The panel learns the size the slot takes through `onDisplaySizeChanged`.
class FtxStepMediaSlot : public QWidget {
    Q_OBJECT
public:
    using SizeCallback = std::function<void(QSizeF)>;
    FtxStepMediaSlot(QWidget* parent = nullptr);
    ~FtxStepMediaSlot() override;

    // A new clip or new limits start over with a new player; the same ones keep the clip playing.
    void setClip(std::optional<std::string> assetPath, double maxWidth, double maxHeight, SizeCallback onDisplaySizeChanged);

    // Where packaged assets ("assets/ftx/<clip>.mp4") are found: beside the executable by default.
    static void setAssetRoot(const QString& folder);
    static QString assetRoot();

    bool isPlaying() const { return initialized_ && !failed_; }
    bool hasFailed() const { return failed_; }
    std::optional<QSizeF> nativeSize() const { return nativeSize_; }
    std::optional<QSizeF> displaySize() const { return displaySize_; }
    // Frames drawn so far (tests wait for the first one).
    int framesDrawn() const { return frames_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Player;
    void initMedia();
    void initVideo(const std::string& asset);
    void fail(const std::string& asset, const std::string& error);
    void applyDisplaySize(QSizeF size);
    void notifyDisplaySize(QSizeF size);
    void releaseVideo();
    void drainEvents();
    void renderFrame();
    QSizeF boxSize() const;

    std::optional<std::string> assetPath_;
    double maxWidth_ = 0;
    double maxHeight_ = 0;
    SizeCallback onDisplaySizeChanged_;
    std::unique_ptr<Player> player_;
    bool initialized_ = false;
    bool failed_ = false;
    std::optional<QSizeF> nativeSize_;
    std::optional<QSizeF> displaySize_;
    QImage frame_;
    int frames_ = 0;
};

}  // namespace fernhollow::ui
