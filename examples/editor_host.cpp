// An editor's view: no repaint timer, a frame whenever the view's input or the
// document changes, a screenshot action and a frame count in the status bar.
// The view clears to a colour that the left button drags and Space tints.
//
//     ov_editor_host [--screenshot FILE]   (saves the first frame and quits)

#include <GL/glew.h>

#include <ov/widget/OVWidget.h>

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

class Canvas : public ov::OVRenderListener {
public:
    void create(ov::OVRenderArea&) override {}
    void reshape(ov::OVRenderArea&) override {}
    void render(ov::OVRenderArea& area) override {
        if (area.hasMouseKey(ov::MOUSE_LEFT)) {
            red = float(area.getMouseX()) / float(area.getWidth());
            green = float(area.getMouseY()) / float(area.getHeight());
        }
        glClearColor(red, green, area.hasKey(Qt::Key_Space) ? 1.0f : 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void stop(ov::OVRenderArea&) override {}

private:
    float red = 0.25f;
    float green = 0.5f;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("OVWidget editor example"));
    parser.addHelpOption();
    QCommandLineOption shotOption(QStringLiteral("screenshot"),
                                  QStringLiteral("Save the first frame to FILE and quit."),
                                  QStringLiteral("FILE"));
    parser.addOption(shotOption);
    parser.process(app);

    QMainWindow window;
    auto* view = new ov::OVWidget;
    view->setFrameOnInput(true);      // keys, clicks, drags and the wheel draw
    view->setCreateOnNextFrame(true); // tools added later draw at once
    view->addRenderListener(std::make_unique<Canvas>());
    window.setCentralWidget(view);

    QAction* save = window.menuBar()
                        ->addMenu(QStringLiteral("&File"))
                        ->addAction(QStringLiteral("Save screenshot"));
    save->setShortcut(QKeySequence::Save); // fires while the view has the keyboard too
    QObject::connect(save, &QAction::triggered, view,
                     [view] { view->grabFramebuffer().save(QStringLiteral("frame.png")); });

    auto* frames = new QLabel;
    window.statusBar()->addWidget(frames);
    QObject::connect(view, &ov::OVWidget::frameSwapped, frames,
                     [frames, count = 0]() mutable { frames->setNum(++count); });

    if (parser.isSet(shotOption)) {
        const QString file = parser.value(shotOption);
        QObject::connect(view, &ov::OVWidget::frameSwapped, &app, [view, file] {
            // Not from inside the frame's own announcement.
            QTimer::singleShot(0, view, [view, file] {
                const bool saved = view->grabFramebuffer().save(file);
                QCoreApplication::exit(saved ? 0 : 1);
            });
        });
    }

    window.resize(800, 600);
    try {
        window.show();
        return app.exec();
    } catch (const ov::Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
