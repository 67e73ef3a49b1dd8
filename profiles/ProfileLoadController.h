#pragma once

#include "profiles/ProfileChangePreview.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantMap>

class GimbalSession;
class ProfileStore;

// Loading a profile into the connected gimbal, one flow a screen or a test
// drives: the profile's parameters are read from the gimbal for this load,
// the differences are shown, and only what differs is written and confirmed.
// A port baud rate is asked for separately; every wait has an end.
class ProfileLoadController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString stateName READ stateName NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    // 0-100 while reading or writing.
    Q_PROPERTY(int progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    // The profile's display name.
    Q_PROPERTY(QString label READ label NOTIFY stateChanged)
    // ProfileChangePreview::toVariantMap of the values read for this load.
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY previewChanged)
public:
    enum State {
        Idle,
        Reading,         // asking the gimbal for the profile's parameters
        Asking,          // the differences are shown; accept() or cancel()
        NothingToChange, // the gimbal holds every value already
        AskingBaudRate,  // answerBaudRate(): change a port's baud rate too?
        Writing,
        Done,
        Failed,
    };
    Q_ENUM(State)

    ProfileLoadController(GimbalSession *session, ProfileStore *store, QObject *parent = nullptr);

    State state() const { return m_state; }
    QString stateName() const;
    bool busy() const { return m_state == Reading || m_state == Writing; }
    int progress() const { return m_progress; }
    QString message() const { return m_message; }
    QString label() const { return m_label; }
    QVariantMap preview() const { return m_preview.toVariantMap(); }

    // Silence after which the values not yet answered are asked for again.
    void setReadQuietMs(int ms) { m_readQuiet.setInterval(ms); }
    // Time a write may take before the load counts as failed: a base and a per-pair part.
    void setWriteBound(int baseMs, int perPairMs);

    // A profile of the user profile folder (empty `folderUrl`) or of the
    // folder holding the file `folderUrl` names; `label` is what the user sees.
    Q_INVOKABLE void begin(const QString &name, const QString &folderUrl, const QString &label);
    // A predefined profile of the Wren U folder.
    Q_INVOKABLE void beginPredefined(const QString &name);
    // Go ahead with the shown changes (asks about baud rates first when there are any).
    Q_INVOKABLE void accept();
    Q_INVOKABLE void answerBaudRate(bool change);
    // Ends a question; a write already under way is not cut (its values are confirmed).
    Q_INVOKABLE void cancel();

signals:
    void stateChanged();
    void progressChanged();
    void messageChanged();
    void previewChanged();
    // The load ended: true when the gimbal holds every written value.
    void finished(bool ok);

private:
    void start(const QString &path, const QString &label);
    void askMissing();
    void readQuiet();
    void compareAndAsk();
    void write(bool baudRates);
    void valueArrived(int index);
    void writeCompleted();
    void connectionChanged(bool connected);
    void fail(const QString &reason);
    void setState(State state, const QString &message);
    void setProgress(int done, int total);

    GimbalSession *m_session;
    ProfileStore *m_store;
    State m_state = Idle;
    int m_progress = 0;
    QString m_message;
    QString m_label;
    QVariantList m_pairs;
    ProfileChangePreview m_preview;
    // Catalogue indexes asked for this load, and those answered since.
    QSet<int> m_wanted;
    QSet<int> m_fresh;
    int m_passes = 0;
    QTimer m_readQuiet;
    // What is being written: index -> the whole value wanted, and those confirmed.
    QHash<int, int> m_writing;
    QSet<int> m_confirmed;
    QStringList m_unconfirmed;
    int m_boundBaseMs = 10000;
    int m_boundPerPairMs = 200;
    QTimer m_writeBound;
};
