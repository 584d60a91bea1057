// The level meter's model without its window: the volume shown and when the
// last reading was taken. It takes at most 20 readings a second, and a
// reading counts only when it moves the meter by more than two pixels, so
// the meter repaints rarely while the level holds still.
//
// Contract: user-interface thread (the main window's tick).
#pragma once

class LevelMeter {
public:
    // Bars of the meter at most, one per 1/21 of the full scale.
    static constexpr int kBarCount = 21;

    // The audio analyser's volume, 0 without an audio input.
    static float ReadVolume();
    // Whole bars for a level; none below 1/21, at most kBarCount.
    static int BarCount(float level);

    // Offers a reading at program time now (seconds) to a meter of the given
    // width in pixels; true when the level changed and the meter is to be
    // repainted.
    bool Take(float reading, double now, int width);

    // -1 until the first reading: nothing drawn.
    float GetLevel() const { return m_level; }

private:
    float m_level = -1.0f;
    double m_lastUpdate = -1.0;
};
