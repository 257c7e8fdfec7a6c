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
