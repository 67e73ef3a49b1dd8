#pragma once

class QNetworkAccessManager;
class QObject;

// A network access manager made on first use, owned by `owner`. The first
// one of a process loads the system's network plugins, tens of milliseconds
// that a start which sends nothing should not spend.
class NetworkAccess
{
public:
    explicit NetworkAccess(QObject *owner)
        : m_owner(owner)
    {
    }
    NetworkAccess(const NetworkAccess &) = delete;
    NetworkAccess &operator=(const NetworkAccess &) = delete;

    QNetworkAccessManager *get();
    bool made() const { return m_nam != nullptr; }

private:
    QObject *m_owner;
    QNetworkAccessManager *m_nam = nullptr;
};
