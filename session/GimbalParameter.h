#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// One parameter of the connected gimbal, made from its catalogue row: the
// value as screens show it (channels counted from 1, scaled editors divided
// by their scale), whether it is known, and the state of the last write made
// to it. Writes go through write() or writePart(); the gimbal model sends
// them and reports the outcome back here.
class GimbalParameter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(int index READ index CONSTANT)
    Q_PROPERTY(bool known READ known NOTIFY valueChanged)
    // Undefined while unknown.
    Q_PROPERTY(QVariant value READ value NOTIFY valueChanged)
    // The number the gimbal holds (before the screens' conversion).
    Q_PROPERTY(QVariant rawValue READ rawValue NOTIFY valueChanged)
    // Named parts of a bit field (empty map for other parameters).
    Q_PROPERTY(QVariantMap parts READ parts NOTIFY valueChanged)
    // The value this gimbal reported first in this connection.
    Q_PROPERTY(QVariant initialValue READ initialValue NOTIFY initialValueChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString stateName READ stateName NOTIFY stateChanged)
    Q_PROPERTY(bool writing READ writing NOTIFY stateChanged)
    // The shown value being written; undefined when no write is on its way.
    Q_PROPERTY(QVariant target READ target NOTIFY stateChanged)
    // Why the last write was refused or failed; empty otherwise.
    Q_PROPERTY(QString reason READ reason NOTIFY stateChanged)
    // A screen may write it now: the gimbal is connected and the value known.
    Q_PROPERTY(bool editable READ editable NOTIFY editableChanged)
    Q_PROPERTY(bool hasLimits READ hasLimits CONSTANT)
    Q_PROPERTY(double min READ min CONSTANT)
    Q_PROPERTY(double max READ max CONSTANT)
    Q_PROPERTY(int decimals READ decimals CONSTANT)
    Q_PROPERTY(int scale READ scale CONSTANT)
public:
    enum State {
        Unknown, // no value from this gimbal
        InStep,  // the gimbal holds what the tool shows
        Writing, // a write is on its way or waiting to be sent
        Refused, // the gimbal answered with another value
        Failed,  // no answer after every resend, or the write could not be sent
    };
    Q_ENUM(State)

    GimbalParameter(int index, QObject *parent = nullptr);

    QString name() const { return m_name; }
    int index() const { return m_index; }
    bool known() const { return m_has && m_present; }
    QVariant value() const;
    QVariant rawValue() const;
    QVariantMap parts() const;
    QVariant initialValue() const;
    State state() const;
    QString stateName() const;
    bool writing() const { return m_writeState == Writing; }
    QVariant target() const;
    QString reason() const { return m_reason; }
    bool editable() const { return known() && m_writable; }
    bool hasLimits() const { return m_hasLimits; }
    double min() const { return m_min; }
    double max() const { return m_max; }
    int decimals() const { return m_decimals; }
    int scale() const { return m_scale; }

    // Shown value in the gimbal's number, and back.
    double toRaw(double shown) const;
    double toShown(double raw) const;
    float raw() const { return m_raw; }
    bool hasValue() const { return m_has; }

    // A screen's write of a shown value; false (nothing sent) while it is not
    // editable, for a value that is not a number or lies outside the limits.
    Q_INVOKABLE bool write(const QVariant &shown);
    Q_INVOKABLE QVariant part(const QString &name) const;

    // ---- The rules of a value editor, shared by every screen ----
    // A shown value as text with the catalogue's decimals; never "-0".
    Q_INVOKABLE QString format(const QVariant &shown) const;
    // Whether a text may stand in the field while the user types: a sign only
    // where the range reaches below zero, at most `decimals` decimals, and no
    // more digits than the widest limit needs.
    Q_INVOKABLE bool acceptsTyping(const QString &text) const;
    // The value a typed text stands for: rounded to the decimals and held
    // within the limits; undefined when the text is no number.
    Q_INVOKABLE QVariant parseTyped(const QString &text) const;
    // One step of the last shown decimal up (+1) or down (-1), within the limits.
    Q_INVOKABLE QVariant stepped(const QVariant &shown, int direction) const;
    Q_INVOKABLE bool writePart(const QString &name, const QVariant &value);
    // Several parts in one write ({inputType: 6, typeMode: true}); false,
    // nothing sent, when one of them is not a part of this parameter.
    Q_INVOKABLE bool writeParts(const QVariantMap &parts);
    // Writes the value this gimbal had when it connected; false (nothing
    // sent) while not editable or before that value is known.
    Q_INVOKABLE bool revert();
    bool hasInitial() const { return m_hasInitial; }
    float initialRaw() const { return m_initial; }

    // ---- Driven by the gimbal model ----
    void setHeld(float raw);
    // The value belongs to a gimbal that is (or is not) connected now.
    void setPresent(bool present);
    // Writes may be made (a gimbal is connected and known).
    void setWritable(bool writable);
    // Another gimbal: nothing of the old one stays.
    void forget();
    void setWriteState(State state, const QString &reason = QString(), float target = 0);

signals:
    void valueChanged();
    void initialValueChanged();
    void stateChanged();
    void editableChanged();
    // A raw value to send (connected by the gimbal model).
    void writeRequested(float raw);

private:
    void announceEditable(bool before);

    int m_index;
    QString m_name;
    bool m_plusOne = false;
    bool m_hasLimits = false;
    double m_min = 0, m_max = 0;
    int m_decimals = 0;
    int m_scale = 1;

    float m_raw = 0;
    bool m_has = false;
    bool m_present = false;
    bool m_writable = false;
    bool m_hasInitial = false;
    float m_initial = 0;
    State m_writeState = InStep;
    QString m_reason;
    float m_target = 0;
};
