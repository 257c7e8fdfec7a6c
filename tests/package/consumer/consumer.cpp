// Uses the library as a host would, through the one public header.
#include <ov/widget/OVWidget.h>

#include <QApplication>

#include <cstdio>
#include <type_traits>

// These checks run at compile time, against the header as the consumer sees it.
static_assert(std::is_base_of<QWidget, ov::OVWidget>::value, "OVWidget is a QWidget");
static_assert(std::is_base_of<ov::OVRenderArea, ov::OVWidget>::value, "and a render area");
static_assert(ov::KEY_BACKSPACE == 0x1000021 && ov::MOUSE_RIGHT == 2, "contract values");

namespace {
class Listener : public ov::OVRenderListener {
    void create(ov::OVRenderArea&) override {}
    void reshape(ov::OVRenderArea&) override {}
    void render(ov::OVRenderArea&) override {}
    void stop(ov::OVRenderArea&) override {}
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ov::OVWidget widget;
    bool finished = false;
    // Connected before stopRendering(), since the flag is read below without an event loop having
    // run: the signal has to arrive from inside that call.
    QObject::connect(&widget, &ov::OVWidget::finishedRendering, [&finished] { finished = true; });
    QObject::connect(&widget, &ov::OVWidget::wheelRotates, [](float) {});
    widget.addRenderListener(*new Listener);
    widget.stopRendering();
    // A negative argument has to be refused with an exception of code 3. Returning normally, or
    // throwing with another code, fails the consumer with status 1.
    try {
        widget.renderPeriodically(-1.0f);
        return 1;
    } catch (const ov::Exception& e) {
        if (e.getCode() != 3)
            return 1;
    }
    if (!finished) {
        std::puts("consumer: no finishedRendering");
        return 1;
    }
    // The scripts check which Qt was loaded.
    std::printf("consumer ok, Qt %s\n", qVersion());
    return 0;
}
