#pragma once

#include <QString>

// A window's style sheet from the compiled-in resources, read whole as
// Latin-1; empty when the resource is missing.
QString styleSheetResource(const QString &path);
