#pragma once

#include <QObject>
#include <QString>

// The gimbal's operating mode (from the status frames: 1 lock, 2 follow,
// 3 mapping) and its active remote-control input type (the RADIO_TYPE
// parameter, low 8 bits), each with the status bar's word. Unknown parts read
// 0 and "---" (mode) or "..." (input type).
class ModeTelemetry : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool known READ known NOTIFY changed)
    Q_PROPERTY(int mode READ mode NOTIFY changed)
    Q_PROPERTY(QString modeName READ modeName NOTIFY changed)
    Q_PROPERTY(bool inputKnown READ inputKnown NOTIFY changed)
    Q_PROPERTY(int inputType READ inputType NOTIFY changed)
    Q_PROPERTY(QString inputTypeName READ inputTypeName NOTIFY changed)
public:
    static constexpr int kLock = 1;
    static constexpr int kFollow = 2;
    static constexpr int kMapping = 3;
    // The input types the tool itself switches the gimbal to.
    static constexpr int kTimeLapseInput = 9;

    explicit ModeTelemetry(QObject *parent = nullptr);

    bool known() const { return m_mode != 0; }
    int mode() const { return m_mode; }
    QString modeName() const { return nameOfMode(m_mode); }
    bool inputKnown() const { return m_input >= 0; }
    int inputType() const { return m_input < 0 ? 0 : m_input; }
    QString inputTypeName() const { return inputName(m_input); }

    // Mode from the status flags' low two bits.
    void updateFromStatus(int statusFlags);
    // -1: not known.
    void setInputType(int type);
    void clear();

    // The words of the status bar and of the command line's report: for a
    // mode (1 lock, 2 follow, 3 mapping; "---" for anything else) and for an
    // input type ("..." for types without a name).
    static QString nameOfMode(int mode);
    static QString inputName(int type);

signals:
    void changed();

private:
    int m_mode = 0;
    int m_input = -1;
};
