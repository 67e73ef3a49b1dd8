import QtQuick 2.15

Screen_Settings_Controls_Receiver { objectName: "controlsSbus"; _kind: "sbus"; _entry: "SBUS" }
