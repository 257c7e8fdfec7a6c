#include "ov/widget/input/PointerWarp.h"

#include "ov/widget/core/IntRange.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace ov {

namespace {

// Displacements and screen positions are worked out in 64 bits: a target far
// off the surface would overflow an int.
float difference(int from, int to) {
    return static_cast<float>(static_cast<std::int64_t>(from) - to);
}

} // namespace

bool PointerWarp::warp(double now, int mouseX, int mouseY, int x, int y) {
    if (!due(now))
        return false;
    record(Vector(difference(mouseX, x), difference(mouseY, y)));
    restingKnown = true;
    restingX = x;
    restingY = y;
    return true;
}

bool PointerWarp::follow(double now, int mouseX, int mouseY) {
    if (!due(now))
        return false;
    if (restingKnown)
        record(Vector(difference(mouseX, restingX), difference(mouseY, restingY)));
    else
        record(Vector());
    restingKnown = true;
    restingX = mouseX;
    restingY = mouseY;
    return true;
}

bool PointerWarp::move(double now, float dx, float dy) {
    if (!due(now))
        return false;
    record(Vector(dx, dy));
    // A pointer let go again moves on from where it is then.
    restingKnown = false;
    return true;
}

bool PointerWarp::due(double now) {
    if (now - lastWarpTime < 0.01)
        return false;
    lastWarpTime = now;
    return true;
}

void PointerWarp::record(const Vector& sample) {
    if (historyCount == maxHistory) {
        std::copy(warpHistory.begin() + 1, warpHistory.end(), warpHistory.begin());
        --historyCount;
    }
    warpHistory[historyCount++] = sample;

    // Newest first, until the samples walked cover more than 25 pixels: a
    // slow pointer is averaged over several frames, a fast one follows its
    // last move alone.
    Vector sum;
    float count = 0.0f;
    float total = 0.0f;
    for (std::size_t i = historyCount; i-- > 0;) {
        sum = sum + warpHistory[i];
        count += 1.0f;
        total += warpHistory[i].length();
        if (total > 25.0f)
            break;
    }
    sum.scalarmult(1.0f / count);
    mouseDeltaX = sum[0];
    mouseDeltaY = sum[1];
}

QPoint PointerWarp::screenTarget(QPoint bottomLeft, int x, int y) {
    return QPoint(clampToInt(std::int64_t{bottomLeft.x()} + x),
                  clampToInt(std::int64_t{bottomLeft.y()} - y));
}

} // namespace ov
