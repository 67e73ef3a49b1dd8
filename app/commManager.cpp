#include "app/commManager.h"

commManager::commManager(QObject *parent)
    : QObject(parent)
{
}
