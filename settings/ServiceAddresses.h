#pragma once

#include <QObject>

// The maker's addresses for the screens, read from the service settings, and
// the pass-phrase check of the advanced calibration pages (the phrase itself
// never reaches the interface).
class ServiceAddresses : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString makerWebsite READ makerWebsite CONSTANT)
    Q_PROPERTY(QString makerSupportPage READ makerSupportPage CONSTANT)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)
public:
    explicit ServiceAddresses(QObject *parent = nullptr);

    QString makerWebsite() const;
    QString makerSupportPage() const;
    QString supportEmail() const;

    // Compares the typed text, trimmed, with the configured pass phrase.
    Q_INVOKABLE bool passPhraseMatches(const QString &typed) const;
};
