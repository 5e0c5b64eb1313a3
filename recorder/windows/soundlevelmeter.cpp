/*
 * Puts levels on screen through one dBFS-to-fraction mapping, which both the repaint decision and
 * the painting use, so the two agree on when a bar's end has moved by a pixel.
 */
#include "windows/soundlevelmeter.h"

#include <QPainter>
#include <algorithm>

SoundLevelMeter::SoundLevelMeter(QWidget *parent) : QWidget(parent) {}

double SoundLevelMeter::fraction(double dBFS)
{
    const double floor = SoundLevel::kQuiet_dBFS;
    // The floor maps to 0, 0 dBFS to 1, and half the floor to 0.5; anything quieter or louder is
    // clamped, so a bar cannot leave the widget.
    return std::clamp((dBFS - floor) / -floor, 0.0, 1.0);
}

void SoundLevelMeter::setLevel(const SoundLevel &level)
{
    // Twenty levels a second each: drawn only when a bar's end moves, so a
    // steady sound (or silence) costs no painting.
    const int w = width();
    const bool moved = int(w * fraction(level.rms_dBFS)) != int(w * fraction(m_level.rms_dBFS)) ||
                       int(w * fraction(level.peak_dBFS)) != int(w * fraction(m_level.peak_dBFS));
    m_level = level;
    if (moved)
        update();
}

void SoundLevelMeter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect all = rect();
    painter.fillRect(all, m_trackColor);
    const int rms = int(all.width() * fraction(m_level.rms_dBFS));
    const int peak = int(all.width() * fraction(m_level.peak_dBFS));
    painter.fillRect(QRect(all.left(), all.top(), rms, all.height()), m_levelColor);
    // A peak of 1 would put the two-pixel mark at -1; max keeps it at the left edge.
    if (peak > 0)
        painter.fillRect(QRect(all.left() + std::max(0, peak - 2), all.top(), 2, all.height()),
                         m_peakColor);
}
