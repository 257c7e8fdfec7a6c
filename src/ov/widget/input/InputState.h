#ifndef OV_WIDGET_INPUTSTATE_H
#define OV_WIDGET_INPUTSTATE_H

#include <ov/render/MouseButton.h>

#include <boost/unordered_map.hpp>

#include <cstdint>
#include <vector>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace ov {

// Polled keyboard and mouse state of one widget. The widget records the
// toolkit's events that reach it here, with the surface's height for the
// bottom-left origin; the events are only read, never accepted or ignored.
//
// A key is tracked by the physical key that was pressed (its native scan
// code, or its key code where the platform gives none): the key code of a
// release depends on the modifiers at that moment, so only the physical key
// tells which press it ends. Where one of a press and a release lacks a scan
// code, as a synthetic event does, the key code pairs them. Entries stay once
// made, so that steady input allocates nothing.
class InputState {
public:
    InputState();

    int getMouseX() const { return mouseX; }
    int getMouseY() const { return mouseY; }
    bool hasKey(int key) const {
        const auto it = heldCodes.find(key);
        return it != heldCodes.end() && it->second > 0;
    }
    bool hasMouseKey(MouseButton button) const {
        const auto index = static_cast<unsigned>(button);
        return index < buttonCount && buttons[index].down;
    }

    // Off by default: held keys and buttons then outlive a focus change, and
    // a key released in another window stays held until pressed again.
    void setReleaseOnFocusLoss(bool release) { releaseOnFocusLoss = release; }
    // Off by default. When on, a key or button pressed since the start of the
    // last frame and released before the next one starts is held until that
    // next frame has ended.
    void setSticky(bool on);

    // The start and the end of a frame's callbacks.
    void frameStarted() { ++frames; }
    void frameEnded();
    // Rendering is over: no frame will come for a release to wait for.
    void framesEnded();

    void keyPress(const QKeyEvent& event);
    void keyRelease(const QKeyEvent& event);
    // The surface gives itself the keyboard focus on a press.
    void mousePress(const QMouseEvent& event, int surfaceHeight);
    void mouseRelease(const QMouseEvent& event, int surfaceHeight);
    void mouseMove(const QMouseEvent& event, int surfaceHeight);
    void focusLost();

    // The wheel's turn in degrees, 15 a notch.
    static float wheelDegrees(const QWheelEvent& event);

private:
    // One key or button pressed for real, by the frames counted at its press
    // and at a release that waits for the next frame.
    struct Hold {
        bool down = false;
        bool releaseWaits = false;
        std::uint64_t pressedAt = 0;
        std::uint64_t releasedAt = 0;
    };
    struct KeyHold : Hold {
        int code = 0;  // the engine code its press recorded
        int qtKey = 0; // and the toolkit's
    };
    using KeyHolds = boost::unordered_map<std::uint64_t, KeyHold>; // by physical key
    // The keys down with one key code, and whether an event without a scan
    // code has come for that code since none was down: which of them it
    // meant was then a guess.
    struct SameKey {
        int down = 0;
        bool guessed = false;
    };
    static constexpr unsigned buttonCount = 3;

    void updatePosition(const QMouseEvent& event, int surfaceHeight);
    // Whether a release now is one that no frame has seen the press of.
    bool releaseWaits(const Hold& hold) const;
    void press(Hold& hold);
    void letGo(KeyHold& hold);
    // The hold that the event's key is down in, if any; with `waiting`, also
    // one whose release waits.
    KeyHolds::iterator heldFor(const QKeyEvent& event, bool waiting);
    // The hold that a release lets go of, if any.
    KeyHolds::iterator releasedBy(const QKeyEvent& event);
    void noteGuess(const QKeyEvent& event, KeyHolds::const_iterator paired);
    // Lets go of every waiting release, or of those before the current frame.
    void letGoWaiting(bool all);

    int mouseX = 0;
    int mouseY = 0;
    KeyHolds keyHolds;
    boost::unordered_map<int, int> heldCodes;    // physical keys down per engine code
    boost::unordered_map<int, SameKey> sameKeys; // by key code
    std::vector<std::uint64_t> waitingKeys;      // physical keys whose release waits
    Hold buttons[buttonCount];
    bool buttonsWait = false;
    bool releaseOnFocusLoss = false;
    bool sticky = false;
    bool rendering = true;
    std::uint64_t frames = 0; // frames started
};

} // namespace ov

#endif
