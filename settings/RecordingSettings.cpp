/*
 * Reads and writes the recording choices straight from QSettings on each call, with no cached
 * copy, so separate instances agree. The setters compare with the stored value first and signal
 * only a real change.
 */
#include "settings/RecordingSettings.h"

#include "core/StateFolder.h"

#include <QSettings>

namespace {

const QString kEnabled = QStringLiteral("Recording/Enabled");
const QString kCap = QStringLiteral("Recording/CapMegabytes");

} // namespace

RecordingSettings::RecordingSettings(QObject *parent)
    : QObject(parent)
{
}

bool RecordingSettings::enabled() const
{
    // A missing key reads as on, and so does text other than "false".
    return QSettings().value(kEnabled, QStringLiteral("true")).toString() != QLatin1String("false");
}

void RecordingSettings::setEnabled(bool enabled)
{
    if (enabled == this->enabled())
        return;
    QSettings().setValue(kEnabled, enabled ? QStringLiteral("true") : QStringLiteral("false"));
    emit enabledChanged(enabled);
}

int RecordingSettings::capMegabytes() const
{
    bool ok = false;
    const int mb = QSettings().value(kCap).toString().toInt(&ok);
    // A missing or non-numeric value gives 200; a stored "0" is clamped to 1.
    return ok ? qBound(kMinCapMegabytes, mb, kMaxCapMegabytes) : kDefaultCapMegabytes;
}

void RecordingSettings::setCapMegabytes(int megabytes)
{
    const int mb = qBound(kMinCapMegabytes, megabytes, kMaxCapMegabytes);
    if (mb == capMegabytes())
        return;
    QSettings().setValue(kCap, QString::number(mb));
    emit capMegabytesChanged(mb);
}

QString RecordingSettings::defaultFolder()
{
    return StateFolder::path() + QStringLiteral("/recordings");
}
