/*
 * Turns received messages and free-form events into text lines. record() builds its line with
 * messageName() and describe(), note() from plain text, and both end in add(), which stores the
 * line, appends it to the file if one is open, echoes it if asked and then signals it. Times count
 * from the construction of the log, not from openFile().
 */
#include "sim/ReceiveLog.h"

#include "sim/ParameterSet.h"
#include "sim/Payload.h"

#include <QTextStream>
#include <cstdio>

ReceiveLog::ReceiveLog(QObject *parent)
    : QObject(parent)
{
    m_clock.start();
}

bool ReceiveLog::openFile(const QString &path, QString *error)
{
    // QFile must not get a new name while it is open. If the new file then fails to open, add()
    // goes on with memory and echo alone.
    m_file.close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        if (error)
            *error = m_file.errorString();
        return false;
    }
    return true;
}

QString ReceiveLog::messageName(quint32 id)
{
    switch (id) {
    case 0:
        return QStringLiteral("HEARTBEAT");
    case 20:
        return QStringLiteral("PARAM_REQUEST_READ");
    case 21:
        return QStringLiteral("PARAM_REQUEST_LIST");
    case 23:
        return QStringLiteral("PARAM_SET");
    case 66:
        return QStringLiteral("REQUEST_DATA_STREAM");
    case 76:
        return QStringLiteral("COMMAND_LONG");
    case 110:
        return QStringLiteral("FILE_TRANSFER_PROTOCOL");
    case 119:
        return QStringLiteral("LOG_REQUEST_DATA");
    case 120:
        return QStringLiteral("LOG_DATA");
    case 122:
        return QStringLiteral("LOG_REQUEST_END");
    case 126:
        return QStringLiteral("SERIAL_CONTROL");
    case 154:
        return QStringLiteral("LEGACY_CALIB");
    case 157:
        return QStringLiteral("LEGACY_UNIQUE_ID");
    case 161:
        return QStringLiteral("LEGACY_CONTROL");
    default:
        // Ids without a name share this one; record() adds the number, so id 30 reads MSG(30).
        return QStringLiteral("MSG");
    }
}

QString ReceiveLog::describe(const SimMessage &m)
{
    // Offsets follow MAVLink's wire order, larger fields first. HEARTBEAT thus has its 32-bit
    // custom_mode at 0 and its one-byte type at 4.
    const Payload p(m.payload);
    switch (m.messageId) {
    case 0:
        return QStringLiteral("type=%1 custom_mode=%2 version=%3").arg(p.u8(4)).arg(p.u32(0)).arg(p.u8(8));
    case 20:
        return QStringLiteral("index=%1 id=%2").arg(p.i16(0)).arg(p.text(4, 16));
    case 21:
        return QStringLiteral("target=%1/%2").arg(p.u8(0)).arg(p.u8(1));
    case 23:
        return QStringLiteral("%1=%2 target=%3/%4").arg(p.text(6, 16)).arg(double(p.f32(0))).arg(p.u8(4)).arg(p.u8(5));
    case 66:
        return QStringLiteral("stream=%1 interval=%2 start=%3").arg(p.u8(4)).arg(p.u16(0)).arg(p.u8(5));
    case 76: {
        QStringList params;
        // Seven floats fill bytes 0 to 27, the last starting at 6 * 4 = 24, so the command follows
        // at 28.
        for (int i = 0; i < 7; ++i)
            params << QString::number(double(p.f32(i * 4)));
        return QStringLiteral("command=%1 params=%2 confirmation=%3 target=%4/%5")
            .arg(p.u16(28))
            .arg(params.join(QLatin1Char(',')))
            .arg(p.u8(32))
            .arg(p.u8(30))
            .arg(p.u8(31));
    }
    case 110:
        // Three address bytes precede the file transfer header, so the opcode at 3 within that
        // header is read at 6.
        return QStringLiteral("seq=%1 opcode=%2 size=%3 offset=%4")
            .arg(p.u16(3))
            .arg(p.u8(6))
            .arg(p.u8(7))
            .arg(p.u32(11));
    case 119:
        return QStringLiteral("ofs=%1 count=%2").arg(p.u32(0)).arg(p.u32(4));
    case 120:
        return QStringLiteral("ofs=%1 count=%2").arg(p.u32(0)).arg(p.u8(6));
    case 126:
        return QStringLiteral("device=%1 flags=%2 baud=%3").arg(p.u8(6)).arg(p.u8(7)).arg(p.u32(0));
    case 154:
        return QStringLiteral("value=%1").arg(p.u16(0));
    case 157:
    case 161:
        return QStringLiteral("value=%1").arg(p.u8(0));
    default:
        return QStringLiteral("len=%1").arg(m.payload.size());
    }
}

void ReceiveLog::record(const QString &transport, const SimMessage &m)
{
    // The time is padded to seven digits: 1234 ms gives 0001234. describe() goes in last, so a
    // percent sign in payload text is not taken for a marker by a later arg().
    add(QStringLiteral("%1 %2 v%3 %4/%5 %6(%7) %8")
            .arg(m_clock.elapsed(), 7, 10, QLatin1Char('0'))
            .arg(transport)
            .arg(m.version1 ? 1 : 2)
            .arg(m.systemId)
            .arg(m.componentId)
            .arg(messageName(m.messageId))
            .arg(m.messageId)
            .arg(describe(m)));
}

void ReceiveLog::note(const QString &text)
{
    add(QStringLiteral("%1 event %2").arg(m_clock.elapsed(), 7, 10, QLatin1Char('0')).arg(text));
}

void ReceiveLog::add(const QString &line)
{
    m_lines.append(line);
    if (m_file.isOpen()) {
        m_file.write(line.toUtf8() + '\n');
        // Flushed per line, so that another process following the file sees it at once.
        m_file.flush();
    }
    if (m_echo) {
        std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stdout);
    }
    // Signalled last, so a slot that reads lines() already finds this line.
    emit lineAdded(line);
}
