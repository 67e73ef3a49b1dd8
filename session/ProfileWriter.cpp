#include "session/ProfileWriter.h"

ProfileWriter::ProfileWriter(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &ProfileWriter::step);
}

void ProfileWriter::start(const QVariantList &pairs)
{
    m_pairs = pairs;
    m_index = 0;
    m_timer.start();
}

void ProfileWriter::step()
{
    if (m_index + 1 < m_pairs.size()) {
        const QString name = m_pairs.at(m_index).toString();
        bool ok = false;
        const float value = m_pairs.at(m_index + 1).toFloat(&ok);
        if (ok && !name.isEmpty())
            emit pairDue(name, value);
    }
    m_index += 2;
    if (m_index < m_pairs.size())
        return;
    m_timer.stop();
    emit finished();
}
