import QtQuick 2.15
import "../../Components"

V_PagePlaceholder { objectName: "settingsControls"; _title: "CONTROLS" }
