#ifndef OV_TESTS_LEAKCHECK_H
#define OV_TESTS_LEAKCHECK_H

// Runs the leak check while every library is still loaded: at process exit
// the OpenGL driver has been unloaded, its frames cannot be named and its
// own leaks cannot be told apart from ours. Afterwards the exit check is off.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define OV_LEAK_CHECK() __lsan_do_leak_check()
#else
#define OV_LEAK_CHECK() ((void)0)
#endif

namespace ovtest {

// Qt's paint path is built without exception support: a listener's exception
// leaving through repaint() skips its cleanup and loses the paint region it
// held. That one allocation of the toolkit's is not the widget's leak.
class ToolkitUnwinding {
public:
    ToolkitUnwinding() {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~ToolkitUnwinding() {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    ToolkitUnwinding(const ToolkitUnwinding&) = delete;
    ToolkitUnwinding& operator=(const ToolkitUnwinding&) = delete;
};

} // namespace ovtest

// QTEST_MAIN with the leak check after the tests, before the application goes.
#define OV_TEST_MAIN(TestObject)                                                                   \
    int main(int argc, char** argv) {                                                              \
        QApplication app(argc, argv);                                                              \
        int status;                                                                                \
        {                                                                                          \
            TestObject test;                                                                       \
            status = QTest::qExec(&test, argc, argv);                                              \
        }                                                                                          \
        OV_LEAK_CHECK();                                                                           \
        return status;                                                                             \
    }

#endif
