#include "ov/widget/gl/FramebufferRead.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QSize>

namespace ov {

QImage readFramebuffer(unsigned framebuffer, const QSize& deviceSize, double ratio) {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || deviceSize.isEmpty())
        return QImage();
    QOpenGLExtraFunctions* gl = context->extraFunctions();
    GLint drawBinding = 0;
    GLint readBinding = 0;
    gl->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
    gl->glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
    const GLboolean scissor = gl->glIsEnabled(GL_SCISSOR_TEST);
    if (scissor)
        gl->glDisable(GL_SCISSOR_TEST);

    // A multisampled buffer cannot be read directly: its samples are resolved
    // into a plain one, made for this grab only.
    QImage image;
    {
        QOpenGLFramebufferObject plain(deviceSize);
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, plain.handle());
        gl->glBlitFramebuffer(0, 0, deviceSize.width(), deviceSize.height(), 0, 0,
                              deviceSize.width(), deviceSize.height(), GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
        // Read from it, not from the buffer that was blitted.
        plain.bind();
        image = plain.toImage();
    }
    image.setDevicePixelRatio(ratio);

    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawBinding));
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readBinding));
    if (scissor)
        gl->glEnable(GL_SCISSOR_TEST);
    return image;
}

} // namespace ov
