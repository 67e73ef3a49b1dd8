import QtQuick 2.15

Screen_Settings_Controls_Receiver { objectName: "controlsPpm"; _kind: "ppm"; _entry: "PPM" }
