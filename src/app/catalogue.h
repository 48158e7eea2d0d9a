// The city catalogue handler: decodes "assets/cities.json" into AppState.
#pragma once

#include <QByteArray>
#include <QString>

class AppState;

// Path of the catalogue inside the module's resources.
QString catalogueAssetPath();

// Decodes the catalogue text and stores it in cityCatalogue; when cityId is 0, derives it from
// the records whose "row" and "col" texts equal cityRow and cityCol (every match logged, the
// last one wins). Bad data stops the handler with a console report; what it had not yet
// written stays unchanged.
void handleCatalogueText(AppState &state, const QByteArray &text);
