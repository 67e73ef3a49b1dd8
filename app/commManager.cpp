#include "app/commManager.h"

#include "firmware/updateCamera.h"
#include "links/v_serialport.h"
#include "session/messagesManager.h"

commManager::commManager(QObject *parent)
    : QObject(parent)
{
}

void commManager::link_binary_update_fw(v_serialport *mSerial, updateCamera *mUpdateCamera)
{
    connect(mSerial, &v_serialport::mavlink_data_ready, mUpdateCamera, &updateCamera::receiveBinaryHandle);
}

void commManager::link_binary_messageManager(messagesManager *mMessageManager, updateCamera *mUpdateCamera)
{
    connect(mUpdateCamera, &updateCamera::binaryFW_write_to_queue, mMessageManager, &messagesManager::pushMessageToQueue);
}
