#ifndef OV_DEMO_FRAMESTATS_H
#define OV_DEMO_FRAMESTATS_H

// Running totals written by the listener every frame and sampled by the
// window a few times a second; the window works out the rates from the
// differences, so the frame path only adds.
struct FrameStats {
    long frames = 0;
    double frameSeconds = 0.0; // sum of the frame deltas
    double drawSeconds = 0.0;  // sum of the time spent inside render
};

#endif
