#include "app/commManager.h"

#include "links/tcpSocketConnection.h"
#include "links/v_serialport.h"
#include "profiles/DownloadManager.h"
#include "profiles/myXML.h"
#include "session/messagesManager.h"

commManager::commManager(QObject *parent)
    : QObject(parent)
{
}

void commManager::link_wifi_messageManager(tcpSocketConnection *mSocket, messagesManager *mMessageManager, myXML *mXML,
                                           DownloadManager *mDownload)
{
    connect(mSocket, &tcpSocketConnection::protocolMessageReadyToProcess, mMessageManager,
            &messagesManager::processProtocolMessageReceived);
    connect(mMessageManager, &messagesManager::messageReadyToSendToLink, mSocket,
            &tcpSocketConnection::protocolMessageReadyToSend);
    connect(mSocket, &tcpSocketConnection::isSocketConnectedChanged, mMessageManager,
            &messagesManager::updateSocketConnectionStatus);
    connect(mSocket, &tcpSocketConnection::checkUDPNetwork, mMessageManager, &messagesManager::requestUDPNetwork);
    connect(mXML, &myXML::dataToWriteToBoard, mMessageManager, &messagesManager::processLoadDataToBoard);
    connect(mMessageManager, &messagesManager::connection_broken, mSocket, &tcpSocketConnection::connectionBroken_tryFixed);
    connect(mDownload, &DownloadManager::profile_list_changed, mXML, &myXML::add_profileName_toList);
}

void commManager::link_serial_messageManager(v_serialport *mSerial, messagesManager *mMessageManager)
{
    connect(mSerial, &v_serialport::mavlink_data_ready, mMessageManager, &messagesManager::processProtocolMessageReceived);
    connect(mMessageManager, &messagesManager::messageReadyToSendToLink, mSerial, &v_serialport::send_message_to_comport);
    connect(mSerial, &v_serialport::isSocketConnectedChanged, mMessageManager,
            &messagesManager::updateSocketConnectionStatus);
    connect(mMessageManager, &messagesManager::isMavlinkV1ProtocolChanged, mSerial,
            &v_serialport::changeBaudrateForMavlinkV1);
    connect(mMessageManager, &messagesManager::isSystemConnectedChanged, mSerial, &v_serialport::sys_connected);
    connect(mSerial, &v_serialport::hardwareConnected, mMessageManager, &messagesManager::requestHeartbeatStream);
}
