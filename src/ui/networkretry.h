// NetworkRetry: a failed forecast load is tried again by itself once the system says the network
// is back (QNetworkInformation, which reads NetworkManager on Linux).
#pragma once

#include <QObject>

#include <functional>

class NetworkRetry : public QObject
{
public:
    // failed: whether the forecast's last load failed (the failure screen, or the cached forecast
    // with its failure badge); retry: loads again, as the retry button does.
    NetworkRetry(std::function<bool()> failed, std::function<void()> retry, QObject *parent = nullptr);

    // Follows the system's reachability from now on; false when no backend reports it (then
    // nothing is ever retried by itself).
    bool followSystem();

    // The system's word on the network: online or not. Each change from not online to online
    // retries a failed load once; being online already, or a load that did not fail, does nothing.
    void setOnline(bool online);
    bool online() const { return m_online; }

private:
    std::function<bool()> m_failed;
    std::function<void()> m_retry;
    bool m_online = true;
};
