#pragma once

#include "engine/recordingsaver.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QVideoConfig;

namespace Ui
{
class DlgConcat;
}

// Shows the saving of a recording (its segments joined into the saved file)
// with a progress bar driven by the size ffmpeg has written; closing it
// cancels the saving.
class DlgConcat : public QDialog
{
    Q_OBJECT
public:
    // Starts the join at once; run the dialog with exec(), then read errorText().
    // The file is written in the config's output folder, then moved to
    // targetPath.
    DlgConcat(const QVideoConfig *config, const QString &targetPath, const QStringList &segments,
              QWidget *parent = nullptr);
    ~DlgConcat() override;

    // Empty when the joined file is good.
    QString errorText() const { return m_errorText; }
    const RecordingSaver &saving() const { return saver; }

    // Returns at once when the join could not even start.
    int exec() override;

protected:
    void reject() override;

private:
    void onSaved(RecordingSaver::Outcome outcome);

    std::unique_ptr<Ui::DlgConcat> ui;
    RecordingSaver saver;
    QString m_errorText;
};
