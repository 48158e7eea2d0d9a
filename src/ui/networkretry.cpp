#include "ui/networkretry.h"

#include "app/logging.h"

#include <QNetworkInformation>

NetworkRetry::NetworkRetry(std::function<bool()> failed, std::function<void()> retry, QObject *parent)
    : QObject(parent)
    , m_failed(std::move(failed))
    , m_retry(std::move(retry))
{
}

bool NetworkRetry::followSystem()
{
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return false;
    QNetworkInformation *info = QNetworkInformation::instance();
    const auto isOnline = [](QNetworkInformation::Reachability r) {
        return r == QNetworkInformation::Reachability::Online;
    };
    // An unknown state at start counts as offline, so the first word of "online" retries a load
    // that failed before the backend knew.
    m_online = isOnline(info->reachability());
    connect(info, &QNetworkInformation::reachabilityChanged, this,
            [this, isOnline](QNetworkInformation::Reachability r) { setOnline(isOnline(r)); });
    return true;
}

void NetworkRetry::setOnline(bool online)
{
    const bool back = online && !m_online;
    m_online = online;
    if (!back || !m_failed())
        return;
    debugPrintEx(QStringLiteral("-> Network: back online, the failed load is tried again"));
    m_retry();
}
