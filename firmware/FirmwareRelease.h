#pragma once

#include <QString>

// One release of the firmware catalogue, as read from the releases API.
struct FirmwareRelease
{
    QString hexUrl;
    QString notes;
    QString tag;
    QString hexSize;
    QString hexName;
    QString folder;
    QString xmlUrl;
    QString xmlName;
    QString zipUrl;
    QString zipName;
};
