// What the fragments of the README and docs/ take as given: the includes a
// host has, and the names the text speaks of without defining them.
#ifndef OV_DOCS_PRELUDE_H
#define OV_DOCS_PRELUDE_H

#include <GL/glew.h>

#include <ov/widget/OVWidget.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMetaObject>
#include <QObject>
#include <QPainter>
#include <QStatusBar>
#include <QString>
#include <QUrl>

#include <memory>

// A host's document, which says when it changed.
class Document : public QObject {
    Q_OBJECT
public:
    void edit() { emit changed(); }
Q_SIGNALS:
    void changed();
};

// A listener that does nothing, for the fragments that fill in one callback
// ("listener" blocks are members of a class derived from it).
class DocsListener : public ov::OVRenderListener {
public:
    void create(ov::OVRenderArea&) override {}
    void reshape(ov::OVRenderArea&) override {}
    void render(ov::OVRenderArea&) override {}
    void stop(ov::OVRenderArea&) override {}
};

// The listeners the host fragments add.
class Canvas : public DocsListener {};
class Overlay : public DocsListener {};
class Grid : public DocsListener {};

#endif
