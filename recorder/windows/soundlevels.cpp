/*
 * Shows a meter for each recorded source, fed from outside through showLevel or by a preview of
 * its own. A sound choice becomes a source list, which decides the visible rows and the levels
 * that are accepted. Choosing a sound, holding the preview and changes to the window's visibility
 * all end in updatePreview, which weighs them together and starts or stops the measuring.
 */
#include "windows/soundlevels.h"

#include "engine/soundpreview.h"
#include "ui_soundlevels.h"
#include "windows/recordingtexts.h"

#include <QEvent>

SoundLevels::SoundLevels(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::SoundLevels>())
{
    ui->setupUi(this);
    // Short captions beside the meters; the tooltips say it in full.
    ui->label_system->setText(tr("系统声音"));
    ui->label_microphone->setText(tr("麦克风"));
    ui->meter_system->setToolTip(RecordingTexts::sourceName(SoundSource::System));
    ui->meter_microphone->setToolTip(RecordingTexts::sourceName(SoundSource::Microphone));
    setSources({});
}

SoundLevels::~SoundLevels() = default;

QList<SoundSource> SoundLevels::sourcesOf(SoundChoice choice)
{
    QList<SoundSource> sources;
    if (choice == SoundChoice::System || choice == SoundChoice::Both)
        sources << SoundSource::System;
    if (choice == SoundChoice::Microphone || choice == SoundChoice::Both)
        sources << SoundSource::Microphone;
    return sources;
}

SoundLevelMeter *SoundLevels::meter(SoundSource source) const
{
    return source == SoundSource::System ? ui->meter_system : ui->meter_microphone;
}

void SoundLevels::setSources(const QList<SoundSource> &sources)
{
    m_sources = sources;
    for (SoundSource source : {SoundSource::System, SoundSource::Microphone}) {
        const bool shown = sources.contains(source);
        // Hidden or shown, both meters restart from silence, so a row that comes back does not
        // display its old level.
        meter(source)->setLevel(
            SoundLevel{source, SoundLevel::kSilent_dBFS, SoundLevel::kSilent_dBFS});
        meter(source)->setVisible(shown);
        (source == SoundSource::System ? ui->label_system : ui->label_microphone)
            ->setVisible(shown && !m_compact);
    }
}

void SoundLevels::setCompact(bool compact)
{
    m_compact = compact;
    // Applies the new caption visibility; as a side effect the meters fall silent until their next
    // level.
    setSources(m_sources);
}

void SoundLevels::showLevel(const SoundLevel &level)
{
    // A level whose source is not shown is dropped, so it cannot mark a hidden meter.
    if (m_sources.contains(level.source))
        meter(level.source)->setLevel(level);
}

void SoundLevels::preview(SoundChoice choice)
{
    // Made on first use: a widget fed only through showLevel has no preview, and updatePreview
    // then does nothing. The filter goes on the top-level window of this moment, so the widget
    // must already sit in its final window.
    if (!m_preview) {
        m_preview = std::make_unique<SoundPreview>();
        connect(m_preview.get(), &SoundPreview::levelMeasured, this, &SoundLevels::showLevel);
        window()->installEventFilter(this);
    }
    m_choice = choice;
    setSources(sourcesOf(choice));
    updatePreview();
}

void SoundLevels::holdPreview(bool held)
{
    m_held = held;
    updatePreview();
}

bool SoundLevels::isPreviewing() const
{
    return m_preview && m_preview->isRunning();
}

bool SoundLevels::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only a trigger: updatePreview reads the window's state itself, and the event
    // still goes on to the base class.
    if (watched == window() && (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
                                event->type() == QEvent::WindowStateChange))
        updatePreview();
    return QWidget::eventFilter(watched, event);
}

void SoundLevels::updatePreview()
{
    if (!m_preview)
        return;
    // Nobody sees a minimised window's levels: its devices stay closed.
    const bool seen = window()->isVisible() && !window()->isMinimized();
    if (seen && !m_held && m_choice != SoundChoice::None) {
        m_preview->start(m_choice);
    } else {
        m_preview->stop();
        setSources(m_sources); // back to silent
    }
}
