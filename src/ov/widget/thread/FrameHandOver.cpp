/*
 * Passes frames between two GL contexts by trading the indices of three texture slots.
 * finishFrame() blits into the drawing slot and swaps it with the finished one; show() swaps the
 * finished slot with the shown one if it is fresh, then blits from it. The mutex covers just these
 * swaps, so the slot behind `drawing` or `shown` belongs to one thread while GL works on it.
 * Fences stored in the slot order the GPU work between the contexts.
 */
#include "ov/widget/thread/FrameHandOver.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <utility>

namespace ov {

void FrameHandOver::finishFrame(unsigned framebuffer, const QSize& deviceSize) {
    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    // Needs no lock: the slot at `drawing` is the render thread's until the swap below.
    Slot& slot = buffers[drawing];
    if (slot.read) {
        gl->glWaitSync(slot.read, 0, GL_TIMEOUT_IGNORED);
        gl->glDeleteSync(slot.read);
        slot.read = nullptr;
    }
    if (!slot.texture) {
        gl->glGenTextures(1, &slot.texture);
        gl->glGenFramebuffers(1, &slot.framebuffer);
    }
    // Storage is made anew only when the size changes; a new slot's size is invalid, so its first
    // frame gets here too.
    if (slot.size != deviceSize) {
        slot.size = deviceSize;
        gl->glBindTexture(GL_TEXTURE_2D, slot.texture);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, deviceSize.width(), deviceSize.height(), 0,
                         GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, slot.framebuffer);
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   slot.texture, 0);
    }
    // Whatever the listeners left: the whole frame, no scissor.
    GLboolean scissor = gl->glIsEnabled(GL_SCISSOR_TEST);
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, slot.framebuffer);
    gl->glBlitFramebuffer(0, 0, deviceSize.width(), deviceSize.height(), 0, 0, deviceSize.width(),
                          deviceSize.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Binds both the read and the draw target again, which the blit had set apart.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (scissor)
        gl->glEnable(GL_SCISSOR_TEST);
    if (slot.drawn) // finished before, never shown
        gl->glDeleteSync(slot.drawn);
    slot.drawn = gl->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Without the flush the fence might never reach the GPU, and the other context would wait for
    // it endlessly.
    gl->glFlush();
    const std::lock_guard<std::mutex> hold(lock);
    // From drawing 0, finished 1, shown 2, the first frame leaves drawing 1, finished 0. A show
    // then makes shown 0, finished 2, and the next frame goes into 1.
    std::swap(drawing, finished);
    fresh = true;
}

bool FrameHandOver::show(unsigned target, const QSize& deviceSize) {
    {
        const std::lock_guard<std::mutex> hold(lock);
        // Without this check a second show with no new frame would swap the older frame back in.
        if (fresh) {
            std::swap(shown, finished);
            fresh = false;
        }
    }
    Slot& slot = buffers[shown];
    // A slot gets its size with its first frame.
    if (slot.size.isEmpty())
        return false;
    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    if (slot.drawn) {
        gl->glWaitSync(slot.drawn, 0, GL_TIMEOUT_IGNORED);
        gl->glDeleteSync(slot.drawn);
        slot.drawn = nullptr;
    }
    if (!readFramebuffer)
        gl->glGenFramebuffers(1, &readFramebuffer);
    // Attached again at each show: the render thread may have made the
    // texture's storage anew, which a context sees when it binds it again.
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    gl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               slot.texture, 0);
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    gl->glDisable(GL_SCISSOR_TEST);
    // Equal sizes copy pixel for pixel; after a resize the old frame is stretched with linear
    // filtering until one of the new size is finished.
    const bool same = slot.size == deviceSize;
    gl->glBlitFramebuffer(0, 0, slot.size.width(), slot.size.height(), 0, 0, deviceSize.width(),
                          deviceSize.height(), GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    // Detached so that this framebuffer does not keep the texture alive once the render thread
    // deletes it.
    gl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, target);
    if (slot.read) // shown before, without a newer frame
        gl->glDeleteSync(slot.read);
    slot.read = gl->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    gl->glFlush();
    return true;
}

void FrameHandOver::releaseRender() {
    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    // The indices stay as they are: they still name three different slots, all empty now, so
    // show() returns false until a new frame is finished. GL ignores the zero names of slots never
    // used.
    const std::lock_guard<std::mutex> hold(lock);
    for (Slot& slot : buffers) {
        if (slot.drawn)
            gl->glDeleteSync(slot.drawn);
        if (slot.read)
            gl->glDeleteSync(slot.read);
        gl->glDeleteFramebuffers(1, &slot.framebuffer);
        gl->glDeleteTextures(1, &slot.texture);
        slot = Slot();
    }
    fresh = false;
}

void FrameHandOver::forget() {
    const std::lock_guard<std::mutex> hold(lock);
    // Makes no GL call, since there is no context to make it in.
    buffers = {};
    fresh = false;
}

} // namespace ov
