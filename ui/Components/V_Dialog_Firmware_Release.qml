import QtQuick 2.15

// A release note ("CHANGE LOG !"), or a catalogued flash titled "FIRMWARE !".
V_Dialog_Firmware_Flash { _release_variant: true }
