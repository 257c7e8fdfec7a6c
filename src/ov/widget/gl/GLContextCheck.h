#ifndef OV_WIDGET_GLCONTEXTCHECK_H
#define OV_WIDGET_GLCONTEXTCHECK_H

namespace ov {

// Loads the GL entry points for the current context and checks that it is an
// OpenGL 4 context, throwing ov::Exception (code 3) otherwise; then enables
// the depth test.
void prepareGLContext();

// Binds the framebuffer and sets the viewport to all of it, in the current
// context.
void drawToSurface(unsigned framebuffer, int width, int height);

} // namespace ov

#endif
