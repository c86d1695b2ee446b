#pragma once

#include <QList>
#include <QObject>

#include <concepts>
#include <utility>

namespace rx {

// The change signal of one observable. Views connect to it with themselves as the context, so
// a connection ends with its view.
class Notifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void changed();
};

// One observable value: set() announces a change to everyone listening; setting an equal value
// announces nothing.
template <class T>
class Rx {
public:
    Rx() = default;
    explicit Rx(T initial) : m_value(std::move(initial)) {}
    Rx(const Rx&) = delete;
    Rx& operator=(const Rx&) = delete;

    const T& value() const { return m_value; }
    const T& operator()() const { return m_value; }

    void set(T value)
    {
        if constexpr (std::equality_comparable<T>) {
            if (m_value == value)
                return;
        }
        m_value = std::move(value);
        Q_EMIT m_notifier.changed();
    }

    // Calls `slot` after every change, until `context` is destroyed.
    template <class F>
    QMetaObject::Connection listen(const QObject* context, F&& slot) const
    {
        return QObject::connect(&m_notifier, &Notifier::changed, context, std::forward<F>(slot));
    }

private:
    T m_value{};
    mutable Notifier m_notifier;
};

// An observable list: every append, removal and reset is announced.
template <class T>
class RxList {
public:
    RxList() = default;
    RxList(const RxList&) = delete;
    RxList& operator=(const RxList&) = delete;

    const QList<T>& values() const { return m_values; }
    qsizetype size() const { return m_values.size(); }
    bool isEmpty() const { return m_values.isEmpty(); }
    const T& at(qsizetype i) const { return m_values.at(i); }

    void append(T value)
    {
        m_values.append(std::move(value));
        Q_EMIT m_notifier.changed();
    }
    void clear()
    {
        if (m_values.isEmpty())
            return;
        m_values.clear();
        Q_EMIT m_notifier.changed();
    }
    void assign(QList<T> values)
    {
        m_values = std::move(values);
        Q_EMIT m_notifier.changed();
    }

    template <class F>
    QMetaObject::Connection listen(const QObject* context, F&& slot) const
    {
        return QObject::connect(&m_notifier, &Notifier::changed, context, std::forward<F>(slot));
    }

private:
    QList<T> m_values;
    mutable Notifier m_notifier;
};

} // namespace rx
