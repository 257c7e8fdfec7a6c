#include "ov/widget/gl/OverlayPaint.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QSize>

namespace ov {

void paintOverlay(unsigned framebuffer, const QSize& deviceSize, double ratio,
                  const std::function<void(QPainter&)>& paint) {
    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glViewport(0, 0, deviceSize.width(), deviceSize.height());
    // The painter binds its own program, buffers and textures, but would
    // record its vertex arrays into a listener's array object, and uploads
    // glyphs under the unpack state it finds.
    gl->glBindVertexArray(0);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glUseProgram(0);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glDisable(GL_CULL_FACE);
    // Made for each frame that paints one: the device belongs to the context
    // current now, which the next frame's may not be.
    QOpenGLPaintDevice device(deviceSize);
    device.setDevicePixelRatio(ratio);
    QPainter painter(&device);
    paint(painter);
}

} // namespace ov
