#include "app/remoteconfig.h"

#include "app/appstate.h"
#include "app/logging.h"
#include "app/network.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <optional>

namespace {

std::optional<qint64> parseInteger(const QString &text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

QString updateNoticeText()
{
    return QStringLiteral("🔥   Вышла новая версия приложения!");
}

void loadJSONData(const QString &address, std::function<void(const QString &text)> done)
{
    if (address.isEmpty()) { // no document is configured: nothing to fetch, nothing to report
        QTimer::singleShot(0, [done = std::move(done)] { done(QStringLiteral("{}")); });
        return;
    }
    httpGet(address, kMaxConfigBytes, nullptr, [address, done = std::move(done)](const HttpResult &result) {
        if (result.answered() && result.status == 200) {
            done(QString::fromUtf8(result.body));
            return;
        }
        if (result.outcome == HttpResult::Outcome::TooLarge) {
            debugPrintEx(
                QStringLiteral("<!> The configuration document is larger than %1: ").arg(byteSizeText(kMaxConfigBytes))
                + address);
        } else {
            const QString why = result.answered() ? QStringLiteral("status %1 from %2").arg(result.status).arg(address)
                                                  : result.errorText;
            debugPrintEx(QStringLiteral("<!> Cannot load the configuration document: ") + why);
        }
        done(QStringLiteral("{}"));
    });
}

void handleConfigText(AppState &state, const QString &text, const RemoteConfigHooks &hooks)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (doc.isObject()) {
        state.setRemoteConfig(doc.object());
    } else {
        // Without a configuration the forecast would never show; go on as after a failed fetch.
        debugPrintEx(QStringLiteral("-> WARNING: The configuration document is not a JSON object; it is ignored"));
        state.setRemoteConfig(QJsonObject());
    }
    hooks.packageInfo([&state, hooks](const PackageInfo &info) { handleTemplate(state, info, hooks); });
}

void handleTemplate(AppState &state, const PackageInfo &info, const RemoteConfigHooks &hooks)
{
    const auto &config = state.remoteConfig();
    if (config && config->value(QLatin1String("update_url")) == QJsonValue(QStringLiteral("true"))) {
        const QJsonValue url = config->value(QLatin1String("url"));
        if (!url.isString()) {
            reportError(QStringLiteral("configuration \"url\" is not a text"));
            return;
        }
        const QString address = url.toString();
        if (isWebAddress(QUrl(address))) {
            state.setImageUrlTemplate(address);
            debugPrintEx(QStringLiteral("-> New URL: ") + address);
        } else {
            debugPrintEx(
                QStringLiteral("-> WARNING: The new picture address is not an http(s) address; it is not taken: ")
                + address);
        }
    }
    hooks.afterNextFrame([&state, info, hooks] { updateCheck(state, info, hooks); });
}

void updateCheck(const AppState &state, const PackageInfo &info, const RemoteConfigHooks &hooks)
{
    const auto &config = state.remoteConfig();
    if (!config)
        return;
    const auto unavailable = [] {
        debugPrintEx(QStringLiteral("-> WARNING: Information about updates is currently unavailable ..."));
    };
    const QJsonValue build = config->value(QLatin1String("build"));
    if (!build.isString())
        return unavailable();
    const auto published = parseInteger(build.toString());
    const auto running = parseInteger(info.buildNumber);
    if (!published || !running)
        return unavailable();
    if (*published > *running && !hooks.showNotice(updateNoticeText()))
        unavailable();
}
