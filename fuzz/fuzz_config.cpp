// Fuzzes the remote configuration chain: the configuration handler, the template handler and the
// update check, with hooks that answer at once and a home screen that is always on screen.
#include "app/appstate.h"
#include "app/network.h"
#include "app/remoteconfig.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    AppState state;
    const QString before = state.imageUrlTemplate();
    PackageInfo info;
    info.buildNumber = QStringLiteral("12");
    RemoteConfigHooks hooks;
    hooks.packageInfo = [&info](std::function<void(const PackageInfo &)> answer) { answer(info); };
    hooks.afterNextFrame = [](std::function<void()> check) { check(); };
    hooks.showNotice = [](const QString &) { return true; };
    handleConfigText(state, text, hooks);

    // The configuration is always present afterwards, and a replaced template is a web address.
    if (!state.hasRemoteConfig())
        std::abort();
    if (state.imageUrlTemplate() != before && !isWebAddress(QUrl(state.imageUrlTemplate())))
        std::abort();
    return 0;
}
