// The one HTTP client of the process.
#pragma once

#include <QUrl>

class QNetworkAccessManager;

// Qt's default redirect policy and QNetworkRequest::DefaultTransferTimeoutConstant as transfer
// time-out, so a server that stops answering ends a request with an error.
QNetworkAccessManager &networkAccess();

// Only http and https addresses are ever requested (Qt's client would also read file: and qrc:).
bool isWebAddress(const QUrl &url);
