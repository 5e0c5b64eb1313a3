#pragma once

#include <QStringList>

// What a chosen install folder already holds, as the install sees it before
// it writes anything there. A file counts as the product's only when a log
// of ours says it wrote it.
class TargetFolderCheck
{
public:
    // ownNames: the files the product writes into the folder, relative to
    // it.
    explicit TargetFolderCheck(QStringList ownNames) : m_ownNames(std::move(ownNames)) {}

    // The files of the product's names that the folder holds and no log of
    // ours wrote: the install would replace them.
    QStringList userFilesInTheWay(const QString &folder) const;
    // The folder's other entries, which the install leaves alone.
    QStringList otherEntries(const QString &folder) const;
    // A folder of the same name beside folder that holds nothing yet.
    static QString freeFolderBeside(const QString &folder);
    // The entries of the archive this program carries (none for a build
    // without).
    static QStringList carriedEntryNames();
    // The first names of a list as a question shows them.
    static QString shownNames(const QStringList &names);

private:
    QStringList m_ownNames;
};
