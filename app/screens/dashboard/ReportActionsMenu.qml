import QtQuick
import Parlavox.Kit
import Parlavox.Screens

// The report's more-actions menu under the header's actions (76 below the top, 34 from the
// right edge); each row closes it with its choice, a tap elsewhere with none.
Item {
    id: root
    required property ReportDialogs dialogs
    property PxDialogRoute route

    implicitWidth: Window.width
    implicitHeight: Window.height

    TapHandler { onTapped: if (root.route) root.route.dismiss() }

    PxPopover {
        objectName: "reportActionsMenu"
        popoverWidth: 280
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.rightMargin: 34
        anchors.topMargin: 76
        PxMenuItem {
            objectName: "reportActionExport"
            tapHandler: () => { if (root.route) root.route.close("export") }
            PxText { text: root.dialogs.exportLabel; typeToken: "type.control"; colorToken: "text.title"; wrapMode: Text.NoWrap }
        }
        PxMenuItem {
            objectName: "reportActionRetranscribe"
            tapHandler: () => { if (root.route) root.route.close("retranscribe") }
            PxText { text: root.dialogs.retranscribeAllLabel; typeToken: "type.control"; colorToken: "text.title"; wrapMode: Text.NoWrap }
        }
        PxMenuItem {
            objectName: "reportActionDelete"
            last: true
            tapHandler: () => { if (root.route) root.route.close("delete") }
            PxText { text: root.dialogs.deleteReportLabel; typeToken: "type.control"; colorToken: "accent.dangerInk"; wrapMode: Text.NoWrap }
        }
    }
}
