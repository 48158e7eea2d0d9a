#include "app/myapp.h"

#include "app/appstate.h"
#include "app/catalogue.h"

#include <QFile>
#include <QPointer>
#include <QTimer>

MyApp::MyApp(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
}

void MyApp::build()
{
    // The asset read completes on a later turn of the event loop, like any other load.
    QTimer::singleShot(0, this, [this] {
        QFile file(catalogueAssetPath());
        if (!file.open(QIODevice::ReadOnly))
            return; // a missing asset: cityCatalogue stays absent
        handleCatalogueText(m_state, file.readAll());
    });
}
