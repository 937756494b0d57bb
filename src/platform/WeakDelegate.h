#pragma once

#include <QObject>
#include <QPointer>

// A delegate that is not owned: a delegate that is a QObject reads as null once it
// has been destroyed, so a view never calls a screen that is gone.
template<class T>
class WeakDelegate
{
public:
    void set(T *delegate)
    {
        m_delegate = delegate;
        m_guard = dynamic_cast<QObject *>(delegate);
        m_isObject = !m_guard.isNull();
    }
    T *get() const { return (m_isObject && !m_guard) ? nullptr : m_delegate; }

private:
    T *m_delegate = nullptr;
    QPointer<QObject> m_guard;
    bool m_isObject = false;
};
