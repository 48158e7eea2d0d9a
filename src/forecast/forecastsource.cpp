// The source of the configured kind.
#include "forecast/forecastsource.h"

#include "forecast/modelsource.h"
#include "forecast/picturesource.h"

// Builds the forecast source for a kind: Picture gives a PictureSource, while Model or any other
// value falls through to a ModelSource, both bound to state.
std::unique_ptr<ForecastSource> makeForecastSource(Forecast::Source kind, AppState &state)
{
    switch (kind) {
    case Forecast::Source::Picture:
        return std::make_unique<PictureSource>(state);
    case Forecast::Source::Model:
        break;
    }
    return std::make_unique<ModelSource>(state);
}
