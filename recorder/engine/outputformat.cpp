#include "engine/outputformat.h"

const QList<OutputFormat> &OutputFormat::all()
{
    static const QList<OutputFormat> formats{
        {QStringLiteral("mp4"),
         QStringLiteral(".mp4"),
         // A plain MP4 is unreadable until its index is written at the end;
         // in half-second fragments a killed recording keeps all but its
         // last half second.
         {QStringLiteral("-movflags"), QStringLiteral("+empty_moov+default_base_moof"),
          QStringLiteral("-frag_duration"), QStringLiteral("500000")},
         // The index first, so players and upload previews start at once.
         {QStringLiteral("-movflags"), QStringLiteral("+faststart")}},
        {QStringLiteral("flv"), QStringLiteral(".flv"), {}, {}},
    };
    return formats;
}

const OutputFormat &OutputFormat::stored(int number)
{
    return number >= 0 && number < all().size() ? all().at(number) : all().first();
}

const OutputFormat *OutputFormat::ofFile(const QString &path)
{
    for (const OutputFormat &format : all())
        if (path.endsWith(format.extension))
            return &format;
    return nullptr;
}

int OutputFormat::number() const
{
    for (int i = 0; i < all().size(); ++i)
        if (all().at(i).extension == extension)
            return i;
    return 0;
}
