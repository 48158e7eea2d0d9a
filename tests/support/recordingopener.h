// RecordingOpener: while it lives, addresses handed to the system opener are recorded instead of
// opened, and the opener answers `answer` (no, by default: a machine without a browser).
#pragma once

#include "app/openuri.h"

#include <QList>
#include <QUrl>

struct RecordingOpener
{
    QList<QUrl> asked;
    bool answer = false;

    RecordingOpener()
    {
        setUrlOpener([this](const QUrl &address) {
            asked << address;
            return answer;
        });
    }
    ~RecordingOpener() { setUrlOpener({}); }
    RecordingOpener(const RecordingOpener &) = delete;
    RecordingOpener &operator=(const RecordingOpener &) = delete;
};
