#include "app/myapp.h"

#include "app/appstate.h"
#include "app/catalogue.h"
#include "app/settings.h"

#include <QFile>
#include <QTimer>

#include <future>
#include <optional>

MyApp::MyApp(AppState &state, RemoteConfigHooks hooks, QObject *parent, QString catalogueFile)
    : QObject(parent)
    , m_state(state)
    , m_hooks(std::move(hooks))
    , m_catalogueFile(catalogueFile.isEmpty() ? catalogueAssetPath() : std::move(catalogueFile))
{
}

void MyApp::build()
{
    loadJSONData(appSettings().configDocumentUrl,
                 [this](const QString &text) { handleConfigText(m_state, text, m_hooks); });
    // The asset is read and parsed on a thread of its own while the window is made (a few ms of
    // a start); the catalogue goes into the state on a later turn of the event loop, like any
    // other load, waiting there for the parse if it has not ended yet.
    std::shared_future<std::optional<CatalogueText>> parsing =
        std::async(std::launch::async, [file = m_catalogueFile]() -> std::optional<CatalogueText> {
            QFile asset(file);
            if (!asset.open(QIODevice::ReadOnly))
                return std::nullopt; // a missing asset: cityCatalogue stays absent
            return parseCatalogueText(asset.readAll());
        });
    QTimer::singleShot(0, this, [this, parsing] {
        if (const std::optional<CatalogueText> &parsed = parsing.get())
            applyCatalogueText(m_state, *parsed);
    });
}
