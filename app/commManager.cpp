#include "app/commManager.h"

#include "firmware/updateCamera.h"
#include "links/v_serialport.h"

commManager::commManager(QObject *parent)
    : QObject(parent)
{
}

void commManager::link_binary_update_fw(v_serialport *mSerial, updateCamera *mUpdateCamera)
{
    connect(mSerial, &v_serialport::mavlink_data_ready, mUpdateCamera, &updateCamera::receiveBinaryHandle);
}
