#pragma once

#include <QJsonObject>
#include <QString>

class messagesManager;

// What ostra-cli tells about a gimbal, in the words of the information page
// and the status bar: identity (model, firmware, unique id) and, for info,
// module versions, battery, mode and the status flags. Read from the gimbal
// model and the session as they stand.
class GimbalReport
{
public:
    explicit GimbalReport(const messagesManager &session);

    QJsonObject identity() const;
    QJsonObject info() const;
    // One line for ports and flash: model, firmware, unique id.
    QString identityLine() const;
    static QString identityLine(const QJsonObject &identity);
    // The info page as text, one "label: value" per line.
    QString infoText(const QString &where) const;

    // The identity answers have arrived: firmware, serial code, unique id.
    bool identityComplete() const;
    // ... and the module answers and a status message as well.
    bool infoComplete() const;

private:
    const messagesManager &m_session;
};
