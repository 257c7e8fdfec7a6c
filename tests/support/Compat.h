#ifndef OV_TESTS_COMPAT_H
#define OV_TESTS_COMPAT_H

#include <QtTest>

// Qt 5 spells the exception check differently.
#ifndef QVERIFY_THROWS_EXCEPTION
#define QVERIFY_THROWS_EXCEPTION(type, ...) QVERIFY_EXCEPTION_THROWN((__VA_ARGS__), type)
#endif

#endif
