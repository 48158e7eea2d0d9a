// The place search over the whole shipped gazetteer, as each keystroke in the city dialog runs it:
// prefixes of 2 to 6 letters of names in Cyrillic and in Latin letters (BM_Keystroke), the same
// through the dialog's list, which leaves out the matches listed above it (BM_DialogKeystroke), and
// the first search's reading of the file and building of its index (BM_Load).
//
//   build/bin/bench_places --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Goal: every BM_Keystroke and BM_DialogKeystroke median <= 5 ms.
#include "app/appstate.h"
#include "app/catalogue.h"
#include "places/gazetteer.h"
#include "ui/cityselection.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

namespace {

void BM_Load(benchmark::State &state)
{
    for (auto _ : state) {
        Gazetteer gazetteer;
        benchmark::DoNotOptimize(gazetteer.load());
    }
    state.SetLabel("places read and indexed");
}

void keystroke(benchmark::State &state, const QString &query)
{
    Gazetteer &gazetteer = Gazetteer::instance();
    gazetteer.load();
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<SavedPlace> places = gazetteer.search(query, 20);
        found = places.size();
        benchmark::DoNotOptimize(places.constData());
    }
    state.counters["found"] = double(found);
}

// The dialog's list as it opens with the shipped catalogue and two favourite places (its trace
// lines written once, before the first measurement).
CitySelection &dialogList()
{
    static AppState state;
    static CitySelection *selection = [] {
        QFile file(catalogueAssetPath());
        file.open(QIODevice::ReadOnly);
        state.setCityCatalogue(Catalogue::fromJson(QJsonDocument::fromJson(file.readAll()).object()));
        const QList<SavedPlace> favourites{Gazetteer::instance().search(u"Янтарный", 1).value(0),
                                           Gazetteer::instance().search(u"54.87, 19.94", 1).value(0)};
        state.setSavedPlaces(favourites);
        state.setFavorites({1, favourites.at(0).id, favourites.at(1).id});
        auto *list = new CitySelection(state, {}, {});
        list->prepare();
        return list;
    }();
    return *selection;
}

void dialogKeystroke(benchmark::State &state, const QString &query)
{
    CitySelection &list = dialogList();
    for (auto _ : state) {
        list.searchPlaces(query);
        benchmark::DoNotOptimize(list.places().constData());
    }
    state.counters["found"] = double(list.places().size());
    state.counters["matchRow"] = double(list.matchRow());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_Load", BM_Load)->Unit(benchmark::kMillisecond)->Iterations(5);
    // Common starts (many matches to rank) and rarer ones, in both scripts; each word typed from
    // its second letter to its sixth.
    const QStringList words{QStringLiteral("Янтарный"),        QStringLiteral("Yantarny"),
                            QStringLiteral("Калининград"),     QStringLiteral("Kaliningrad"),
                            QStringLiteral("Санкт-Петербург"), QStringLiteral("San Jose"),
                            QStringLiteral("Марьино"),         QStringLiteral("Martinez"),
                            QStringLiteral("Бад-Зальцуфлен"),  QStringLiteral("Łódź")};
    for (const QString &word : words) {
        for (int length = 2; length <= 6 && length <= word.size(); ++length) {
            const QString query = word.left(length);
            benchmark::RegisterBenchmark(("BM_Keystroke/" + query.toStdString()).c_str(),
                                         [query](benchmark::State &state) { keystroke(state, query); })
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RegisterBenchmark("BM_Keystroke/coordinates", [](benchmark::State &state) {
        keystroke(state, QStringLiteral("54.87, 19.94"));
    })->Unit(benchmark::kMicrosecond);
    // Through the list: catalogue cities and favourite places among the matches to leave out.
    for (const QString &query :
         {QStringLiteral("Ка"), QStringLiteral("Ka"), QStringLiteral("Калинин"), QStringLiteral("Kalinin"),
          QStringLiteral("Отрадное"), QStringLiteral("Янт"), QStringLiteral("54.87, 19.94")}) {
        benchmark::RegisterBenchmark(("BM_DialogKeystroke/" + query.toStdString()).c_str(),
                                     [query](benchmark::State &state) { dialogKeystroke(state, query); })
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
