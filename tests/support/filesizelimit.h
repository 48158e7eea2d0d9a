// limitFileSize: a full disk for the test process, made with RLIMIT_FSIZE.
#pragma once

#include <csignal>
#include <functional>
#include <sys/resource.h>

// Caps the size of any file this process writes at `bytes` (a write past it fails with EFBIG, as
// one on a full disk fails with ENOSPC; SIGXFSZ is ignored meanwhile). Returns what lifts the cap
// again, or an empty function when the cap could not be set.
inline std::function<void()> limitFileSize(rlim_t bytes)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return {};
    const rlim_t original = limit.rlim_cur;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = bytes;
    std::function<void()> lift = [original, oldHandler] {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = original;
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, oldHandler);
    };
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        lift();
        return {};
    }
    return lift;
}
