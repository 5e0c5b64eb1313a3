#pragma once

#include <QString>

// Values fixed when the installer is built (CMake cache variables), kept out
// of the sources so that a build can change them.

// Password handed to UnzipToFolder for the payload archive
// (cache variable QUORREL_ARCHIVE_PASSWORD).
QString ArchivePassword();

// Base address of the web service, without a trailing "/" (cache variable
// QUORREL_SERVICE_URL); the environment variable QUORREL_SERVICE_URL
// overrides it.
QString ServiceBaseUrl();
