#pragma once

#include <QString>
#include <QUrl>

// The product's pages on the web and its user group, settings of the build.
namespace ProductPages
{

QUrl home();
QUrl course();
QString qqGroupNumber();
// The user group's join page, with its key.
QUrl qqGroupJoin();

} // namespace ProductPages
