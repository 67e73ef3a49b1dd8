import QtQuick 2.15

Screen_Settings_Controls_Receiver { objectName: "controlsSpektrum"; _kind: "spektrum"; _entry: "SPKT" }
