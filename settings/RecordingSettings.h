#pragma once

#include <QObject>
#include <QString>

// The user's choices for the session recordings, in the application's INI
// store (group "Recording"): whether sessions are recorded and how large the
// recordings folder may grow before the oldest files go.
class RecordingSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(int capMegabytes READ capMegabytes WRITE setCapMegabytes NOTIFY capMegabytesChanged)
public:
    static constexpr int kDefaultCapMegabytes = 200;
    static constexpr int kMinCapMegabytes = 1;
    static constexpr int kMaxCapMegabytes = 100000;

    explicit RecordingSettings(QObject *parent = nullptr);

    bool enabled() const;
    void setEnabled(bool enabled);
    int capMegabytes() const;
    // Clamped to the limits above.
    void setCapMegabytes(int megabytes);
    qint64 capBytes() const { return qint64(capMegabytes()) * 1024 * 1024; }

    // The recordings folder: "recordings" in the state folder, beside the text log.
    static QString defaultFolder();

signals:
    void enabledChanged(bool enabled);
    void capMegabytesChanged(int megabytes);
};
