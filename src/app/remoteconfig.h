// The remote configuration document: a replacement picture address template and the number of
// the newest published build.
#pragma once

#include "app/packageinfo.h"

#include <QString>

#include <functional>

class AppState;

// The document is a few hundred bytes; a larger body is refused while it arrives.
inline constexpr qint64 kMaxConfigBytes = 1024 * 1024;
// The whole fetch may take this long; the picture source waits for the document no longer.
inline constexpr int kConfigDeadlineMs = 20 * 1000;

// Fetches the document, following redirects only within its own origin; `done` gets the body of
// a status-200 answer, or "{}" for any other status (a redirect elsewhere too), a transfer
// failure, a fetch that passes kConfigDeadlineMs, a body over kMaxConfigBytes, an unparsable
// address or one that is not http(s), each logged in one line: "<!> The configuration document
// is larger than 1 MB: <address>" or "<!> Cannot load the configuration document: <why>". An
// empty address (no document configured) gives "{}" without a line. `done` never runs inside this call.
void loadJSONData(const QString &address, std::function<void(const QString &text)> done);

// The chain that follows the fetch. The hooks connect it to the platform and the home screen.
struct RemoteConfigHooks
{
    // Asks for the running application's package information; calls back with the answer.
    std::function<void(std::function<void(const PackageInfo &)>)> packageInfo;
    // Runs the callback once, after the next frame the window draws.
    std::function<void(std::function<void()>)> afterNextFrame;
    // Shows the update notice on the home screen; false when the home screen is not on screen.
    std::function<bool(const QString &text)> showNotice;
};

// Configuration handler: stores the decoded object in remoteConfig (a body that is not a JSON
// object counts as a failed fetch: the empty object, with a warning), then asks for the package
// information and runs the template handler with it.
void handleConfigText(AppState &state, const QString &text, const RemoteConfigHooks &hooks);

// Template handler: takes "url" as the picture address template when "update_url" is the text
// "true", then registers the update check. Only an http or https template whose filled-in
// addresses can be requested is taken; any other is refused with a warning line and the template
// in force stays.
void handleTemplate(AppState &state, const PackageInfo &info, const RemoteConfigHooks &hooks);

// Update check: shows the notice when the document's "build" is greater than the running one.
void updateCheck(const AppState &state, const PackageInfo &info, const RemoteConfigHooks &hooks);

// The notice text: the fire emoji, three blanks, then the message.
QString updateNoticeText();
