#include "app/network.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

QNetworkAccessManager &networkAccess()
{
    static QNetworkAccessManager *manager = [] {
        auto *m = new QNetworkAccessManager;
        m->setTransferTimeout(QNetworkRequest::DefaultTransferTimeoutConstant);
        return m;
    }();
    return *manager;
}

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}
