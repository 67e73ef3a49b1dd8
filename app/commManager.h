#pragma once

#include <QObject>

// Owns the wiring between backend objects; keeps no reference to what it connects.
class commManager : public QObject
{
    Q_OBJECT
public:
    explicit commManager(QObject *parent = nullptr);

public slots:
};
