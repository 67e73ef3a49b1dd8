/*
 * Keeps a live list of the parameters whose raw value differs from the initial one. Signals from
 * the gimbal's parameters all lead to parameterChanged(), and refreshRow() then adds, updates or
 * removes that parameter's row. The rows hold parameter indexes, not values: data() looks the
 * parameter up on each read, and m_when and m_lastRaw are keyed by the same index, so they must be
 * filled and emptied together with m_rows. Reverting only asks the parameter to write; the row
 * leaves later, through those same signals.
 */
#include "session/SessionChanges.h"

#include "core/AtomicFileWriter.h"
#include "core/FileUrl.h"
#include "session/Gimbal.h"
#include "session/GimbalParameter.h"
#include "session/ParameterTable.h"

SessionChanges::SessionChanges(Gimbal *gimbal, QObject *parent)
    : QAbstractListModel(parent)
    , m_gimbal(gimbal)
{
    // The list starts empty: a parameter that already differs gets its row at its next signal.
    // Passing this as the context ends the connections with the model.
    for (int i = 0; i < ParameterTable::kCount; ++i) {
        GimbalParameter *p = gimbal->paramAt(i);
        auto refresh = [this, i] { parameterChanged(i); };
        connect(p, &GimbalParameter::valueChanged, this, refresh);
        connect(p, &GimbalParameter::initialValueChanged, this, refresh);
        connect(p, &GimbalParameter::stateChanged, this, refresh);
        connect(p, &GimbalParameter::editableChanged, this, refresh);
    }
}

int SessionChanges::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

QString SessionChanges::shown(const GimbalParameter *p, const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("---");
    return QString::number(value.toDouble(), 'f', p->decimals());
}

QVariant SessionChanges::data(const QModelIndex &index, int role) const
{
    // A view may still hold an index to a row that has since gone.
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const GimbalParameter *p = m_gimbal->paramAt(m_rows.at(index.row()));
    switch (role) {
    case NameRole:
        return p->name();
    case InitialRole:
        return shown(p, p->initialValue());
    case CurrentRole:
        // The raw value is converted for display first; the invalid variant makes shown() return
        // the dashes.
        return shown(p, p->hasValue() ? QVariant(p->toShown(p->raw())) : QVariant());
    case WhenRole:
        // Looked up by parameter index, not by row, since rows move up when an earlier one goes.
        return m_when.value(p->index()).toString(QStringLiteral("HH:mm:ss"));
    case StateRole:
        return p->stateName();
    case ReasonRole:
        return p->reason();
    case EditableRole:
        return p->editable();
    }
    return QVariant();
}

QHash<int, QByteArray> SessionChanges::roleNames() const
{
    return {{NameRole, "name"},   {InitialRole, "initial"}, {CurrentRole, "current"},  {WhenRole, "when"},
            {StateRole, "state"}, {ReasonRole, "reason"},   {EditableRole, "editable"}};
}

bool SessionChanges::reverting() const
{
    // Any write under way on a listed parameter counts, whoever began it.
    for (int index : m_rows) {
        if (m_gimbal->paramAt(index)->writing())
            return true;
    }
    return false;
}

QStringList SessionChanges::names() const
{
    QStringList out;
    for (int index : m_rows)
        out.append(ParameterTable::nameAt(index));
    return out;
}

int SessionChanges::rowOf(int index) const
{
    return m_rows.indexOf(index);
}

void SessionChanges::parameterChanged(int index)
{
    // Taken before refreshRow(), which may remove the very row that was being written and so
    // change the answer.
    const bool wasReverting = reverting();
    refreshRow(index);
    if (reverting() != wasReverting)
        emit revertingChanged();
}

void SessionChanges::refreshRow(int index)
{
    const GimbalParameter *p = m_gimbal->paramAt(index);
    // Raw values are compared, so a difference too small for the shown decimals still makes a row.
    // While either value is unknown there is none.
    const bool changed = p->hasInitial() && p->hasValue() && p->raw() != p->initialRaw();
    const int row = rowOf(index);
    if (changed && row < 0) {
        beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
        m_rows.append(index);
        // Filled in before endInsertRows(), because views read the new row as soon as that is
        // called.
        m_when.insert(index, QDateTime::currentDateTime());
        m_lastRaw.insert(index, p->raw());
        endInsertRows();
        emit countChanged();
    } else if (!changed && row >= 0) {
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.removeAt(row);
        m_when.remove(index);
        m_lastRaw.remove(index);
        endRemoveRows();
        emit countChanged();
    } else if (row >= 0) {
        // State and editable signals arrive here too, so the time moves only with the value:
        // changed at 10:00:00 and refused a write at 10:05:00, the row still says 10:00:00.
        if (m_lastRaw.value(index) != p->raw()) {
            m_lastRaw.insert(index, p->raw());
            m_when.insert(index, QDateTime::currentDateTime());
        }
        const QModelIndex at = this->index(row);
        emit dataChanged(at, at);
    }
}

bool SessionChanges::revert(const QString &name)
{
    const int index = ParameterTable::indexOf(name);
    // Also keeps paramAt() from being called with an index that is not in the list.
    if (rowOf(index) < 0)
        return false;
    return m_gimbal->paramAt(index)->revert();
}

int SessionChanges::revertAll()
{
    int sent = 0;
    // A copy: a write confirmed at once changes the rows under the loop.
    const QVector<int> rows = m_rows;
    for (int index : rows)
        sent += m_gimbal->paramAt(index)->revert() ? 1 : 0;
    return sent;
}

QString SessionChanges::text() const
{
    QString out = QStringLiteral("Changes this session");
    const QString uid = m_gimbal->lastUniqueId();
    if (!uid.isEmpty())
        out += QStringLiteral(" (gimbal %1)").arg(uid);
    out += QStringLiteral("\nparameter\tat connection\tnow\tchanged at\n");
    // Read through data(), so the text has the same decimals, dashes and times as the rows on
    // screen.
    for (int row = 0; row < m_rows.size(); ++row) {
        const QModelIndex at = index(row);
        out += data(at, NameRole).toString() + QLatin1Char('\t') + data(at, InitialRole).toString() + QLatin1Char('\t')
            + data(at, CurrentRole).toString() + QLatin1Char('\t') + data(at, WhenRole).toString() + QLatin1Char('\n');
    }
    return out;
}

QString SessionChanges::exportTo(const QString &pathOrUrl) const
{
    const QString path = fileUrlToLocalPath(pathOrUrl);
    if (path.isEmpty())
        return QStringLiteral("No file was chosen.");
    AtomicFileWriter writer(path);
    if (!writer.open())
        return writer.errorString();
    writer.device()->write(text().toUtf8());
    if (!writer.commit())
        return writer.errorString();
    return QString();
}
