/*
 * Pulls an image across one piece at a time. begin() asks for offset 0, and each piece that
 * matches m_next is appended and triggers the next request, so at most one piece is awaited. A
 * single-shot timer repeats an unanswered request, and end() judges whether the image is complete.
 */
#include "sim/ModuleUpdateReceiver.h"

ModuleUpdateReceiver::ModuleUpdateReceiver(QObject *parent)
    : QObject(parent)
{
    m_retry.setInterval(400);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &ModuleUpdateReceiver::onRetry);
}

void ModuleUpdateReceiver::begin(quint32 size)
{
    m_active = true;
    m_size = size;
    m_next = 0;
    m_image.clear();
    // The reservation stops at 16 MiB, so a huge announced size does not claim that much memory up
    // front.
    m_image.reserve(int(qMin<quint32>(size, 16u * 1024 * 1024)));
    m_retries = 0;
    ask();
}

void ModuleUpdateReceiver::ask()
{
    // For 200 bytes the requests are 90, 90 and 20, then offset 200 with count 0, which is
    // repeated until end() arrives.
    emit requestData(m_next, m_next < m_size ? qMin<quint32>(90, m_size - m_next) : 0);
    m_retry.start();
}

void ModuleUpdateReceiver::chunk(quint32 offset, const QByteArray &data)
{
    if (!m_active || offset != m_next || data.isEmpty())
        return; // a stray or repeated piece: the retry asks again
    // An oversized piece is cut to fit before the transfer fails: with 20 bytes left, 30 received
    // bytes add 20.
    const quint32 room = m_size - m_next;
    m_image.append(data.left(int(qMin<quint32>(room, quint32(data.size())))));
    m_next = quint32(m_image.size());
    m_retries = 0;
    if (quint32(data.size()) > room) {
        m_active = false;
        m_retry.stop();
        emit finished(false, m_image,
                      QStringLiteral("piece at %1 runs past the announced size %2").arg(offset).arg(m_size));
        return;
    }
    ask();
}

void ModuleUpdateReceiver::end()
{
    if (!m_active)
        return;
    m_active = false;
    m_retry.stop();
    if (m_size == 0)
        emit finished(false, m_image, QStringLiteral("empty image announced"));
    else if (m_next < m_size)
        emit finished(false, m_image, QStringLiteral("ended at %1 of %2 bytes").arg(m_next).arg(m_size));
    else
        emit finished(true, m_image, QStringLiteral("%1 bytes").arg(m_size));
}

void ModuleUpdateReceiver::abort()
{
    m_active = false;
    m_retry.stop();
}

void ModuleUpdateReceiver::onRetry()
{
    if (!m_active)
        return;
    // Counts timeouts since the last good piece. With a limit of 20, the twenty-first in a row
    // ends the transfer.
    if (++m_retries > m_maxRetries) {
        m_active = false;
        emit finished(false, m_image, QStringLiteral("no answer for offset %1").arg(m_next));
        return;
    }
    ask();
}
