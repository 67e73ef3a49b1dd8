import QtQuick 2.15
import QtQuick.Window 2.15

Window {
    id: mainWindow
    objectName: "mainWindow"
    width: 1000
    height: 750
    visible: true
    title: "OstraDesktop  v" + app_version
}
