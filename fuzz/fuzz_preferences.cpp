// Fuzzes the preference decoding: the input is written as the preference file and loaded. Whatever
// it holds, the load sets prefsLoaded, and what it took survives a save and a second load. Runs
// inside an offscreen QGuiApplication, as the app does: a stored value of a GUI type (a pixmap, a
// colour) is read through the GUI module, which aborts without one.
#include "app/appstate.h"
#include "app/preferences.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

const Preferences::RebuildRequest kRunAtOnce = [](const std::function<void()> &change) { change(); };

QString scratchDir()
{
    // Memory-backed when there is one: the fuzzer writes a file per input.
    static const QString dir = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString path = base + QStringLiteral("/meteogram-fuzz-prefs-%1").arg(getpid());
        QDir().mkpath(path);
        return path;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every load compiles a pattern for the names a killed save leaves next to the file, and
    // compiling it for the JIT cost more than all the matching it is used for (a sixth of each
    // run). The interpreter matches the same names.
    qputenv("QT_ENABLE_REGEXP_JIT", "0");
    static int argc = 1;
    static char name[] = "fuzz_preferences";
    static char *argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // QSettings keeps parsed files by name: every input gets names of its own.
    static quint64 counter = 0;
    ++counter;
    const QString input = scratchDir() + QStringLiteral("/in-%1.conf").arg(counter);
    const QString saved = scratchDir() + QStringLiteral("/out-%1.conf").arg(counter);
    {
        QFile f(input);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    AppState state;
    {
        Preferences prefs(input);
        prefs.loadNow(state, kRunAtOnce);
    }
    if (!state.prefsLoaded())
        std::abort();

    {
        Preferences out(saved);
        out.saveNow(state);
    }
    AppState again;
    again.setCityId(-7);
    again.setCityName(QStringLiteral("-"));
    again.setFavorites({-7});
    {
        Preferences reread(saved);
        reread.loadNow(again, kRunAtOnce);
    }
    if (again.cityId() != state.cityId() || again.cityName() != state.cityName() || again.cityRow() != state.cityRow()
        || again.cityCol() != state.cityCol() || again.hideAds() != state.hideAds()
        || again.favorites() != state.favorites())
        std::abort();

    QFile::remove(input);
    QFile::remove(saved);
    return 0;
}
