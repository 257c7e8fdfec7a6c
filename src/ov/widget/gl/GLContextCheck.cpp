#include <GL/glew.h>

#include "ov/widget/gl/GLContextCheck.h"

#include <ov/engine/Exception.h>

#include <string>

namespace ov {

namespace {

// Debian's GLEW is built for GLX. On an EGL context (Wayland, xcb_egl) its
// glewInit() loads the core entry points and then fails to find a GLX
// display; the context itself is fine.
bool glewUsable(GLenum status) {
    if (status == GLEW_OK)
        return true;
#ifdef GLEW_ERROR_NO_GLX_DISPLAY
    if (status == GLEW_ERROR_NO_GLX_DISPLAY)
        return glCreateShader != nullptr && glGetStringi != nullptr;
#endif
    return false;
}

} // namespace

void prepareGLContext() {
    glewExperimental = GL_TRUE;
    if (!glewUsable(glewInit()))
        throw Exception("no glew support", 3);
    // Contexts below 3.0 do not know these queries and leave both at -1.
    GLint major = -1;
    GLint minor = -1;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major < 4)
        throw Exception("OpenGL " + std::to_string(major) + "." + std::to_string(minor) +
                            " supported, but OpenGL 4.x support required",
                        3);
    glEnable(GL_DEPTH_TEST);
}

void drawToSurface(unsigned framebuffer, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
}

} // namespace ov
