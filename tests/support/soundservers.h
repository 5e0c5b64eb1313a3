#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The sound servers the test session started beside its own, as it names
// them in MIRELCAP_SOUND_SERVERS ("name=address;…"), in its order.
QList<QPair<QString, QString>> testSoundServers();
