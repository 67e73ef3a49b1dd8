#include "app/commManager.h"

#include "firmware/updatefw.h"
#include "links/v_serialport.h"

commManager::commManager(QObject *parent)
    : QObject(parent)
{
}

void commManager::link_serial_update_fw(v_serialport *mSerial, updatefw *mUpdatefw)
{
    connect(mSerial, SIGNAL(mavlink_data_ready(QByteArray)), mUpdatefw, SLOT(DataReady(QByteArray)));
    connect(mUpdatefw, SIGNAL(updateFW_write_to_comport_ready(const char *, uint)), mSerial,
            SLOT(send_message_to_comport(const char *, uint)));
    connect(mUpdatefw, SIGNAL(updateFW_write_to_comport_ready(const char *, uint)), mSerial,
            SLOT(send_message_to_comportFW(const char *, uint)));
    connect(mUpdatefw, SIGNAL(updateFW_ready()), mSerial, SLOT(send_updateFW_rst_cmd()));
}
