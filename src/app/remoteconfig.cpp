/*
 * Fetches a JSON configuration document, stores it in AppState, and then acts on it in a chain of
 * deferred steps. loadJSONData always ends by calling done with some text, which is "{}" when
 * there is no address or the fetch fails. handleConfigText stores the parsed object, or an empty
 * one, as the state's remote config, then waits for the package info. handleTemplate may adopt a
 * new picture address template after checking it, then schedules updateCheck for after the next
 * frame. updateCheck compares the published build with the running build and may show a notice, so
 * every step reads the same remoteConfig from the state.
 */
#include "app/remoteconfig.h"

#include "app/appstate.h"
#include "app/logging.h"
#include "app/network.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <optional>

namespace {

// Gives a number only when the whole text reads as an integer that fits qint64: "41" gives 41, and
// "41a" gives nothing.
std::optional<qint64> parseInteger(const QString &text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Whether a picture address template gives addresses that can be requested: it is filled in with
// values of the kind the picture address carries and parsed as strictly as a request is. A
// template that fails here would make every later picture load fail.
bool isUsableTemplate(const QString &urlTemplate)
{
    QString address = urlTemplate;
    // Each placeholder gets a sample of its kind, so the result parses as a real request would; a
    // template without placeholders is checked as it stands.
    address.replace(QLatin1String("%ntype%"), QLatin1String("0u"))
        .replace(QLatin1String("%fdate%"), QLatin1String("2026010100"))
        .replace(QLatin1String("%row%"), QLatin1String("350"))
        .replace(QLatin1String("%col%"), QLatin1String("260"))
        .replace(QLatin1String("%lang%"), QLatin1String("en"))
        .replace(QLatin1String("%dummy%"), QLatin1String("1767225600"));
    return isRequestableAddress(address);
}

} // namespace

QString updateNoticeText()
{
    return QStringLiteral("🔥   Вышла новая версия приложения!");
}

void loadJSONData(const QString &address, std::function<void(const QString &text)> done)
{
    if (address.isEmpty()) { // no document is configured: nothing to fetch, nothing to report
        // done still runs on a later event-loop turn, as it would after a network answer.
        QTimer::singleShot(0, [done = std::move(done)] { done(QStringLiteral("{}")); });
        return;
    }
    HttpRequest request;
    request.address = address;
    request.maxBytes = kMaxConfigBytes;
    request.deadlineMs = kConfigDeadlineMs;
    request.sameOriginRedirects = true;
    sendHttpRequest(request, nullptr, [address, done = std::move(done)](const HttpResult &result) {
        // Only an answered 200 passes its body on. Any other status, no answer, or an over-size
        // body logs a line and ends in "{}", so the chain goes on with an empty configuration.
        if (result.answered() && result.status == 200) {
            done(QString::fromUtf8(result.body));
            return;
        }
        if (result.outcome == HttpResult::Outcome::TooLarge) {
            debugPrintEx(
                QStringLiteral("<!> The configuration document is larger than %1: ").arg(byteSizeText(kMaxConfigBytes))
                + address);
        } else {
            // Another status is named with the address; when no answer came, the transport's error
            // text is used.
            const QString why = result.answered() ? QStringLiteral("status %1 from %2").arg(result.status).arg(address)
                                                  : result.errorText;
            debugPrintEx(QStringLiteral("<!> Cannot load the configuration document: ") + why);
        }
        done(QStringLiteral("{}"));
    });
}

void handleConfigText(AppState &state, const QString &text, const RemoteConfigHooks &hooks)
{
    // Invalid JSON or a top-level array gives a document that is not an object.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (doc.isObject()) {
        state.setRemoteConfig(doc.object());
    } else {
        // Without a configuration the forecast would never show; go on as after a failed fetch.
        debugPrintEx(QStringLiteral("-> WARNING: The configuration document is not a JSON object; it is ignored"));
        state.setRemoteConfig(QJsonObject());
    }
    // state is captured by reference and must still exist when the package info arrives; hooks is
    // copied into the callback.
    hooks.packageInfo([&state, hooks](const PackageInfo &info) { handleTemplate(state, info, hooks); });
}

void handleTemplate(AppState &state, const PackageInfo &info, const RemoteConfigHooks &hooks)
{
    const auto &config = state.remoteConfig();
    // Only the text "true" switches the template; a JSON boolean true or any other value keeps the
    // current one.
    if (config && config->value(QLatin1String("update_url")) == QJsonValue(QStringLiteral("true"))) {
        const QJsonValue url = config->value(QLatin1String("url"));
        if (!url.isString()) {
            // Returns before the update check is scheduled.
            reportError(QStringLiteral("configuration \"url\" is not a text"));
            return;
        }
        const QString address = url.toString();
        // Checks the scheme first, then that the filled-in template parses; a rejected address
        // keeps the previous template.
        if (!isWebAddress(QUrl(address))) {
            debugPrintEx(
                QStringLiteral("-> WARNING: The new picture address is not an http(s) address; it is not taken: ")
                + address);
        } else if (!isUsableTemplate(address)) {
            debugPrintEx(QStringLiteral("-> WARNING: The new picture address is not a valid address; it is not taken: ")
                         + address);
        } else {
            state.setImageUrlTemplate(address);
            debugPrintEx(QStringLiteral("-> New URL: ") + address);
        }
    }
    hooks.afterNextFrame([&state, info, hooks] { updateCheck(state, info, hooks); });
}

void updateCheck(const AppState &state, const PackageInfo &info, const RemoteConfigHooks &hooks)
{
    const auto &config = state.remoteConfig();
    // Without a stored configuration there is no check and no warning.
    if (!config)
        return;
    const auto unavailable = [] {
        debugPrintEx(QStringLiteral("-> WARNING: Information about updates is currently unavailable ..."));
    };
    const QJsonValue build = config->value(QLatin1String("build"));
    // The build must be stored as text such as "41"; a JSON number counts as unavailable.
    if (!build.isString())
        return unavailable();
    const auto published = parseInteger(build.toString());
    const auto running = parseInteger(info.buildNumber);
    if (!published || !running)
        return unavailable();
    // Shows the notice only for a strictly newer build: 42 over 41 shows it, while 41 over 41 does
    // nothing. A false return from showNotice logs the warning.
    if (*published > *running && !hooks.showNotice(updateNoticeText()))
        unavailable();
}
