/*
 * Wraps text macros as Qt values; each must expand to a string literal, since QStringLiteral
 * accepts nothing else.
 */
#include "windows/productpages.h"

#include <QUrlQuery>

namespace ProductPages
{

QUrl home()
{
    return QUrl(QStringLiteral(MIRELCAP_HOME_PAGE));
}

QUrl course()
{
    return QUrl(QStringLiteral(MIRELCAP_COURSE_PAGE));
}

QString qqGroupNumber()
{
    return QStringLiteral(MIRELCAP_QQ_GROUP_NUMBER);
}

QUrl qqGroupJoin()
{
    QUrl url(QStringLiteral(MIRELCAP_QQ_JOIN_PAGE));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("idkey"), QStringLiteral(MIRELCAP_QQ_GROUP_KEY));
    // setQuery replaces any query the join page already carries.
    url.setQuery(query);
    return url;
}

} // namespace ProductPages
