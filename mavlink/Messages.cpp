/*
 * Converts the layouts nested in other messages' payloads to and from structs: contiguous fields
 * go through the visit() coders, the AUTH_KEY module record through fixed offsets.
 */
#include "mavlink/Messages.h"

namespace mavlink {

UniqueDeviceId UniqueDeviceId::fromMountStatusV1(const mavlink_message_t &msg)
{
    return decodeFields<UniqueDeviceId>(msg.payload, msg.len);
}

void UniqueDeviceId::packMountStatusV1(mavlink_message_t &msg) const
{
    std::memset(msg.payload, 0, sizeof(msg.payload));
    encodeFields(*this, msg.payload);
    msg.msgid = MountStatus::kId;
    msg.len = 14; // the base length of 158; target bytes stay zero
}

ModuleInfo ModuleInfo::fromAuthKey(const AuthKey &key)
{
    ModuleInfo info;
    const uint8_t *k = key.key;
    info.module_id = wire::getValue<uint32_t>(k + 0);
    info.version = wire::getValue<uint16_t>(k + 4);
    info.type = wire::getValue<uint16_t>(k + 6);
    info.selector = k[12];
    int n = 0;
    while (n < 8 && k[24 + n] != 0)
        ++n;
    info.name = QByteArray(reinterpret_cast<const char *>(k + 24), n);
    // Decoded whatever the selector says, from the bytes module_id, version and type also use:
    // w[0] equals the low 16 bits of module_id.
    info.uniqueId = decodeFields<UniqueDeviceId>(k, 12);
    return info;
}

AuthKey ModuleInfo::toAuthKey() const
{
    AuthKey key;
    uint8_t *k = key.key;
    // Both views share bytes 0 to 11, so only the selected one is written.
    if (selector == UniqueId) {
        encodeFields(uniqueId, k);
    } else {
        wire::putValue(k + 0, module_id);
        wire::putValue(k + 4, version);
        wire::putValue(k + 6, type);
    }
    k[12] = selector;
    // The key starts zeroed, so a 3-byte name leaves five zeros after it; longer names are cut at
    // 8 bytes.
    std::memcpy(k + 24, name.constData(), name.size() < 8 ? static_cast<std::size_t>(name.size()) : 8);
    return key;
}

FileTransferHeader FileTransferHeader::fromMessage(const FileTransferProtocol &ftp)
{
    return decodeFields<FileTransferHeader>(ftp.payload, sizeof(ftp.payload));
}

void FileTransferHeader::writeTo(FileTransferProtocol &ftp) const
{
    std::memset(ftp.payload, 0, sizeof(ftp.payload));
    encodeFields(*this, ftp.payload);
}

} // namespace mavlink
