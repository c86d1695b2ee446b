#pragma once

#include <QObject>

#include <functional>
#include <utility>

class QEvent;

// An event filter made of a function: installed on objects, it sees their events before they
// do, and the function answers whether it took the event (the object then never sees it).
class EventHook : public QObject {
public:
    using Hook = std::function<bool(QObject* watched, QEvent* event)>;

    EventHook(Hook hook, QObject* parent) : QObject(parent), m_hook(std::move(hook)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return m_hook(watched, event) || QObject::eventFilter(watched, event);
    }

private:
    Hook m_hook;
};
