#pragma once

#include "engine/recordingoptions.h"
#include "engine/soundlevel.h"

#include <QList>
#include <QWidget>
#include <memory>

namespace Ui
{
class SoundLevels;
}
class SoundLevelMeter;
class SoundPreview;

// A small live level for each source the chosen sound records, side by
// side: nothing when no sound is recorded.
class SoundLevels : public QWidget
{
    Q_OBJECT
public:
    explicit SoundLevels(QWidget *parent = nullptr);
    ~SoundLevels() override;

    // What the choice records, a microphone listed or not.
    static QList<SoundSource> sourcesOf(SoundChoice choice);
    // The sources shown; the others' rows go.
    void setSources(const QList<SoundSource> &sources);
    // Without the source names (the recording bar's, named in tooltips).
    void setCompact(bool compact);
    void showLevel(const SoundLevel &level);
    const QList<SoundSource> &sources() const { return m_sources; }
    SoundLevelMeter *meter(SoundSource source) const;

    // Shows the levels of this choice before any recording: measured while
    // this window is shown and not minimised, and not held.
    void preview(SoundChoice choice);
    // Held while a recording owns the devices (the bar and its runs exist).
    void holdPreview(bool held);
    bool isPreviewing() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updatePreview();

    std::unique_ptr<Ui::SoundLevels> ui;
    QList<SoundSource> m_sources;
    bool m_compact = false;
    std::unique_ptr<SoundPreview> m_preview;
    SoundChoice m_choice = SoundChoice::None;
    bool m_held = false;
};
