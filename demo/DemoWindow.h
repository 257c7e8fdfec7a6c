#ifndef OV_DEMO_DEMOWINDOW_H
#define OV_DEMO_DEMOWINDOW_H

#include "DemoOptions.h"
#include "FrameStats.h"

#include <QLabel>
#include <QMainWindow>
#include <QTimer>

namespace ov {
class OVWidget;
}
class SceneListener;

// The host: a main window with the render surface in the middle and the frame
// rate in the status bar. The scene listener does everything else; when it
// ends rendering the window closes.
class DemoWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit DemoWindow(const DemoOptions& options);
    ~DemoWindow() override;

    // 0, or 1 when the listener reported a failure before rendering ended.
    int exitCode() const { return failed ? 1 : 0; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    static ov::OVWidget* makeSurface(ov::OVWidget::SurfaceKind kind);
    void updateStatus();
    void finished();

    ov::OVWidget* surface;
    SceneListener* listener; // owned by the surface
    bool tracing;
    bool failed = false;
    bool ended = false;
    QLabel* statusLabel;
    QTimer statusTimer;
    FrameStats lastStats;
    qint64 lastSample = 0;
};

#endif
