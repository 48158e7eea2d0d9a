#include "ui/myhomepagestate.h"

#include <QJSEngine>

MyHomePageState::MyHomePageState(QObject *parent)
    : QObject(parent)
{
}

MyHomePageState &MyHomePageState::instance()
{
    static MyHomePageState *state = new MyHomePageState;
    return *state;
}

MyHomePageState *MyHomePageState::create(QQmlEngine *, QJSEngine *)
{
    MyHomePageState *state = &instance();
    QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
    return state;
}

void MyHomePageState::initState()
{
    if (m_initialised)
        return;
    m_initialised = true;
    emit initialisedChanged(); // removes the splash
}

void MyHomePageState::requestRebuild(const std::function<void()> &change)
{
    if (change)
        change();
    // TODO(lead): schedule the build
}

void MyHomePageState::reload()
{
    requestRebuild({});
}

void MyHomePageState::savePreferences()
{
    // TODO(lead): preferences
}
