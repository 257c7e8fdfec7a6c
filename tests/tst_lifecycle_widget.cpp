// Random lifecycle sequences on a real, shown widget: the toolkit decides when
// the surface is resized and painted, so the trace is checked against the
// listener contract rather than an exact model. With the render thread the
// listeners' callbacks come from there, between the host's operations and
// during them.

#include "support/Compat.h"
#include "support/LeakCheck.h"
#include "support/Surface.h"
#include "support/Lifecycle.h"

#include "ov/widget/OVWidgetPrivate.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QtTest>

#include <memory>

using namespace ovfuzz;

namespace {

class WidgetHost : public Host {
public:
    explicit WidgetHost(ov::OVWidget& widget) : widget(widget) {}
    bool add(ov::OVRenderListener& listener) override { return widget.addRenderListener(listener); }
    void remove(ov::OVRenderListener& listener) override { widget.deleteRenderListener(listener); }
    void removeAll() override { widget.deleteRenderListeners(); }

private:
    ov::OVWidget& widget;
};

// Runs one sequence; returns the fault, empty when there is none.
std::string runOnWidget(const Sequence& sequence, std::size_t& operations, std::size_t& frames) {
    Recorder recorder(sequence);
    recorder.threaded = ovtest::renderThread();
    auto widget = std::make_unique<ovtest::Widget>();
    QObject::connect(widget.get(), &ov::OVWidget::finishedRendering,
                     [&recorder] { recorder.record({Event::Finished}); });
    WidgetHost host(*widget);
    recorder.host = &host;
    widget->resize(200, 150);
    widget->move(1100, 850); // clear of the other suites' windows at the origin
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget.get()))
        return "the widget was never exposed";

    for (const Op& op : sequence.ops) {
        ++operations;
        recorder.record({Event::OpBegin, -1, int(op.kind)});
        ov::OVWidget& w = *widget;
        switch (op.kind) {
        case OpKind::AddNew:
            recorder.hostOffer(-1);
            break;
        case OpKind::AddExisting:
            recorder.hostOffer(op.arg);
            break;
        case OpKind::Delete:
        case OpKind::DeleteFresh:
            if (!recorder.hostRemove(op.kind == OpKind::Delete ? op.arg : -1))
                return "a listener outlived its deletion";
            break;
        case OpKind::DeleteAll:
            w.deleteRenderListeners();
            if (recorder.held() >= 0)
                return "#" + std::to_string(recorder.held()) + " outlived the removal of all";
            break;
        case OpKind::Stop:
            w.stopRendering();
            break;
        case OpKind::Resize:
            w.resize(130 + op.arg, 100 + op.arg / 2);
            break;
        case OpKind::Paint:
            // The toolkit may defer it; then the events carry it out.
            ovtest::paintNow(w);
            QCoreApplication::processEvents();
            break;
        case OpKind::Show:
            w.show();
            break;
        case OpKind::Hide:
            w.hide();
            // The toolkit (Qt 6.4 on Wayland) keeps a window hidden and shown
            // again before its events are seen exposed, and draws into the new
            // surface before the compositor has configured it, which ends the
            // connection. Hosts hide from the event loop; so does this.
            QCoreApplication::processEvents();
            break;
        case OpKind::RenderPeriodically:
            w.renderPeriodically(0.004f * float(op.arg));
            QTest::qWait(12);
            break;
        case OpKind::StopRenderPeriodically:
            w.stopRenderPeriodically();
            break;
        case OpKind::Destroy:
            break;
        }
        if (op.kind == OpKind::Destroy)
            break;
        if (recorder.threaded)
            recorder.record({Event::OpEnd, -1, int(op.kind)});
        // Threaded, the frames go on meanwhile: asked between two of them.
        bool inCallbacks = false;
        ov::OVWidgetPrivate& d = ov::OVWidgetPrivate::of(w);
        d.frameThread.run([&] { inCallbacks = d.cycle.isInCallbacks(); });
        if (inCallbacks)
            return "still in callbacks after " + std::to_string(operations) + " operations";
    }
    recorder.record({Event::OpBegin, -1, int(OpKind::Destroy)});
    ++operations;
    widget.reset();
    recorder.record({Event::OpEnd, -1, int(OpKind::Destroy)});
    if (recorder.held() >= 0)
        return "#" + std::to_string(recorder.held()) + " outlived the widget";
    QCoreApplication::processEvents(); // a queued finishedRendering must not arrive
    recorder.deleteOwned();
    for (const Event& e : recorder.trace)
        frames += e.kind == Event::Call && e.what == int(Callback::Render);
    return checkContract(recorder.trace, recorder.threaded);
}

} // namespace

class LifecycleWidgetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fixedSeeds() {
        GenerateOptions options;
        options.widget = true;
        // Exceptions through the event loop are not for toolkit code; a
        // throwing listener is exercised through direct toolkit calls elsewhere.
        options.throws = false;
        options.maxOps = 30;
        const int count = 60;
        std::size_t operations = 0, frames = 0;
        for (int seed = 1; seed <= count; ++seed) {
            const Sequence sequence = generate(std::uint64_t(seed), options);
            const std::string fault = runOnWidget(sequence, operations, frames);
            QVERIFY2(fault.empty(),
                     qPrintable(QString::fromStdString(fault + "\n" + sequence.describe(48))));
        }
        qInfo("checked %d sequences, %zu operations, %zu renders, 0 faults", count, operations,
              frames);
        QVERIFY(frames > std::size_t(count) / 2); // the toolkit did paint
    }
};

OV_TEST_MAIN(LifecycleWidgetTest)
#include "tst_lifecycle_widget.moc"
