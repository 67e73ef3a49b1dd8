/*
 * Creates the manager on the first get() and returns the same one afterwards.
 */
#include "core/NetworkAccess.h"

#include <QNetworkAccessManager>

QNetworkAccessManager *NetworkAccess::get()
{
    if (!m_nam)
        m_nam = new QNetworkAccessManager(m_owner);
    return m_nam;
}
