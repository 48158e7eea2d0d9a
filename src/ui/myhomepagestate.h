// MyHomePageState: the home screen's state and the operations it owns.
#pragma once

#include <QObject>

#include <functional>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Created once for the process; QML's MyHomePage binds to it.
class MyHomePageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool initialised READ initialised NOTIFY initialisedChanged)

public:
    explicit MyHomePageState(QObject *parent = nullptr);

    static MyHomePageState &instance();
    static MyHomePageState *create(QQmlEngine *, QJSEngine *);

    bool initialised() const { return m_initialised; }

    // Runs once, before the first build: package information, preferences, lifecycle, splash.
    Q_INVOKABLE void initState();

    // Runs the change at once and rebuilds the home screen once before the next frame; a request
    // made during a build runs its change and causes no further build.
    void requestRebuild(const std::function<void()> &change);
    // A rebuild request with an empty change: the next build starts a new forecast load.
    Q_INVOKABLE void reload();
    // Writes all six preferences (later, with the values of that moment).
    Q_INVOKABLE void savePreferences();

signals:
    void initialisedChanged();

private:
    bool m_initialised = false;
};
