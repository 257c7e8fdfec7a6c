#ifndef OV_TESTS_SHAREDCONTEXTSMAIN_H
#define OV_TESTS_SHAREDCONTEXTSMAIN_H

// A test's main with one option of its own: --shared-contexts runs the cases
// with Qt::AA_ShareOpenGLContexts, which must be set before the application
// exists, and sets the test class's static `sharedContexts`.

#include "LeakCheck.h"

#include <QApplication>
#include <QtTest>

#include <algorithm>
#include <vector>

namespace ovtest {

template <class Test> int sharedContextsMain(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    const auto shared = std::find_if(args.begin(), args.end(), [](const char* arg) {
        return qstrcmp(arg, "--shared-contexts") == 0;
    });
    if (shared != args.end()) {
        args.erase(shared);
        Test::sharedContexts = true;
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }
    int count = int(args.size());
    QApplication app(count, args.data());
    int status;
    {
        Test test;
        status = QTest::qExec(&test, count, args.data());
    }
    OV_LEAK_CHECK();
    return status;
}

} // namespace ovtest

#endif
