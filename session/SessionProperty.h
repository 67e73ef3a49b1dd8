#pragma once

// Property helpers for the session's large property model. Each expands to the
// Q_PROPERTY line, the getter, the notify signal `<name>Changed(Type)` and the
// stored value; moc expands them like hand-written declarations. Both leave
// the class in a public section.

// Written by the screens through the setter, which stores the value and
// always announces it.
#define SESSION_STORED_PROPERTY(Type, name, setter, initial)                                                           \
    Q_PROPERTY(Type name READ name WRITE setter NOTIFY name##Changed)                                                  \
public:                                                                                                                \
    Type name() const                                                                                                  \
    {                                                                                                                  \
        return m_##name;                                                                                               \
    }                                                                                                                  \
    void setter(Type value)                                                                                            \
    {                                                                                                                  \
        m_##name = value;                                                                                              \
        emit name##Changed(value);                                                                                     \
    }                                                                                                                  \
    Q_SIGNAL void name##Changed(Type value);                                                                           \
                                                                                                                       \
private:                                                                                                               \
    Type m_##name = initial;                                                                                           \
                                                                                                                       \
public:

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
