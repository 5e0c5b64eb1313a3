#pragma once

#include "engine/soundlevel.h"

#include <QColor>
#include <QWidget>

// One source's live level: the RMS as a filled bar, the peak as a mark, on
// a scale from the silence threshold to full scale. Its colours come from
// the window's style sheet.
class SoundLevelMeter : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor levelColor MEMBER m_levelColor)
    Q_PROPERTY(QColor peakColor MEMBER m_peakColor)
    Q_PROPERTY(QColor trackColor MEMBER m_trackColor)
public:
    explicit SoundLevelMeter(QWidget *parent = nullptr);

    void setLevel(const SoundLevel &level);
    const SoundLevel &level() const { return m_level; }
    // The share of the scale the level fills, 0 to 1.
    static double fraction(double dBFS);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SoundLevel m_level;
    QColor m_levelColor{58, 187, 138};
    QColor m_peakColor{38, 140, 102};
    QColor m_trackColor{210, 210, 210};
};
