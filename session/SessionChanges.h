#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>

class Gimbal;
class GimbalParameter;

// The changes of this session: every parameter whose value differs from the
// one this gimbal had when it connected, with both values and when it
// changed. The list belongs to its gimbal: another gimbal starts it afresh.
// Reverting writes the value at connection through the ordinary checked
// write, so it is confirmed (or refused, or failed) like any edit; a row goes
// once the gimbal holds its value at connection again.
class SessionChanges : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Any revert on its way.
    Q_PROPERTY(bool reverting READ reverting NOTIFY revertingChanged)
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        InitialRole, // shown value at connection, as text
        CurrentRole, // shown value now, as text ("---" while unknown)
        WhenRole,    // "hh:mm:ss"
        StateRole,   // the parameter's state name
        ReasonRole,  // why its last write was refused or failed
        EditableRole,
    };

    explicit SessionChanges(Gimbal *gimbal, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return m_rows.size(); }
    bool reverting() const;
    QStringList names() const;

    // Writes the value at connection back; false (nothing sent) while the
    // parameter cannot be written or is not in the list.
    Q_INVOKABLE bool revert(const QString &name);
    // Every row; the number of writes sent.
    Q_INVOKABLE int revertAll();
    // The list as text, one parameter a line.
    Q_INVOKABLE QString text() const;
    // Writes text() to a file (path or file URL); empty on success, else the reason.
    Q_INVOKABLE QString exportTo(const QString &pathOrUrl) const;

signals:
    void countChanged();
    void revertingChanged();

private:
    void parameterChanged(int index);
    void refreshRow(int index);
    int rowOf(int index) const;
    static QString shown(const GimbalParameter *p, const QVariant &value);

    Gimbal *m_gimbal;
    QVector<int> m_rows; // parameter indexes, in the order they changed
    QHash<int, QDateTime> m_when;
    QHash<int, float> m_lastRaw;
};
