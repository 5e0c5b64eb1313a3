#pragma once

#include "core/installoperation.h"

#include <functional>

// Writes one file of the product: a copy of a file or of a resource. Only a
// path no file of the user's holds is given to it (the install asks first);
// undone by removing the file.
class WriteFileOperation : public InstallOperation
{
public:
    // Writes the file at the path it is given; false when it could not.
    using Writer = std::function<bool(const QString &path)>;

    WriteFileOperation(const QString &path, Writer write) : m_path(path), m_write(std::move(write))
    {
    }
    static std::unique_ptr<WriteFileOperation> copyOf(const QString &source, const QString &path);
    static std::unique_ptr<WriteFileOperation> resource(const QString &name, const QString &path);

    bool perform(InstallLog &log) override;
    void undo() override;

private:
    QString m_path;
    Writer m_write;
};
