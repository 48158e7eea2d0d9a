// MyHomePageState: the home screen's state and the operations it owns.
#pragma once

#include <QObject>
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

signals:
    void initialisedChanged();

private:
    bool m_initialised = false;
};
