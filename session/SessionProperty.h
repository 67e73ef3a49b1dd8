#pragma once

// Property helper for the session's status values: expands to the
// Q_PROPERTY line, the getter, the notify signal `<name>Changed(Type)` and the
// stored value; moc expands it like hand-written declarations. It leaves the
// class in a public section.

// Driven by the session; the screens only read it. The setter is private and
// announces every value it stores.
#define SESSION_STATUS_PROPERTY(Type, name, setter, initial)                                                           \
    Q_PROPERTY(Type name READ name NOTIFY name##Changed)                                                               \
public:                                                                                                                \
    Type name() const                                                                                                  \
    {                                                                                                                  \
        return m_##name;                                                                                               \
    }                                                                                                                  \
    Q_SIGNAL void name##Changed(Type value);                                                                           \
                                                                                                                       \
private:                                                                                                               \
    void setter(Type value)                                                                                            \
    {                                                                                                                  \
        m_##name = value;                                                                                              \
        emit name##Changed(value);                                                                                     \
    }                                                                                                                  \
    Type m_##name = initial;                                                                                           \
                                                                                                                       \
public:
