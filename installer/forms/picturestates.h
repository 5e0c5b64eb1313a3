#pragma once

#include <QPixmap>
#include <QString>

// The normal, hover and pressed pictures of a picture button.
struct PictureStates {
    QPixmap normal;
    QPixmap over;
    QPixmap down;
};

// The resources "<prefix>normal", "<prefix>over" and "<prefix>down" (type
// "file"); raises InstallerError when one is missing.
PictureStates LoadPictureStates(const QString &prefix);
