import QtQuick 2.15
import "../../Components"

V_PagePlaceholder { _title: "PROFILES" }
