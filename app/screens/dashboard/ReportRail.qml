pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Parlavox.Kit
import Parlavox.Screens

// The report rail: brand, new-report button, search, the reports grouped by age with their
// activity marks and a scroll bar, and the settings row. A right click on a row offers its
// deletion.
Rectangle {
    id: root
    required property ReportRailModel rail
    signal newReportRequested()
    signal openSettingsRequested()
    signal deleteReportRequested(string reportId)

    implicitWidth: PxTheme.size["size.rail"]
    color: PxTheme.color["surface.rail"]

    Rectangle {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: 1
        color: PxTheme.color["border.hairline"]
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.rightMargin: 1
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: PxTheme.space["space.14"]
            spacing: PxTheme.space["space.14"]
            RowLayout {
                spacing: PxTheme.space["space.8"]
                PxMarkCanvas {
                    implicitWidth: 18
                    implicitHeight: 18
                    lowColor: PxTheme.color["mark.barLow"]
                    midColor: PxTheme.color["mark.barMid"]
                    highColor: PxTheme.color["mark.barHigh"]
                }
                PxText {
                    text: "Parlavox"
                    typeToken: "type.wordmarkSmall"
                    colorToken: "text.title"
                    wrapMode: Text.NoWrap
                }
            }
            PxButton {
                objectName: "railNewReport"
                Layout.fillWidth: true
                expand: true
                kind: PxButtonKind.App
                label: root.rail.newReportLabel
                hint: root.rail.newReportHint
                pressHandler: root.rail.canCreate ? (() => root.newReportRequested()) : null
            }
            PxSearchField {
                objectName: "railSearch"
                Layout.fillWidth: true
                visible: root.rail.anyReport
                hint: root.rail.searchPlaceholder
                clearLabel: root.rail.searchClearLabel
                changeHandler: (text) => { root.rail.query = text }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            PxText {
                anchors.centerIn: parent
                width: parent.width - 2 * PxTheme.space["space.14"]
                visible: root.rail.emptyText !== ""
                text: root.rail.emptyText
                typeToken: "type.meta"
                colorToken: "text.faint"
                horizontalAlignment: Text.AlignHCenter
            }

            ListView {
                id: list
                objectName: "railList"
                anchors.fill: parent
                anchors.leftMargin: PxTheme.space["space.8"]
                anchors.rightMargin: PxTheme.space["space.8"]
                clip: true
                spacing: PxTheme.space["space.2"]
                model: root.rail
                boundsBehavior: Flickable.StopAtBounds
                T.ScrollBar.vertical: railScrollBar
                delegate: Item {
                    id: row
                    required property string key
                    required property bool header
                    required property string label
                    required property string reportId
                    required property string takesText
                    required property string timeText
                    required property int activity
                    required property bool selected
                    objectName: "railRow:" + key
                    width: ListView.view.width
                    implicitHeight: header ? heading.implicitHeight + heading.topPadding + PxTheme.space["space.4"]
                                           : item.implicitHeight

                    // Each row lays out the texts of what it shows only.
                    PxSectionTitle {
                        id: heading
                        visible: row.header
                        width: parent.width
                        leftPadding: PxTheme.space["space.10"]
                        topPadding: PxTheme.space["space.12"]
                        text: row.header ? row.label : ""
                    }
                    PxRailItem {
                        id: item
                        visible: !row.header
                        width: parent.width
                        title: row.header ? "" : row.label
                        subtitle: row.takesText
                        selected: row.selected
                        confirmLabel: root.rail.deleteLabel
                        tapHandler: () => root.rail.selectReport(row.reportId)
                        confirmHandler: () => root.deleteReportRequested(row.reportId)
                        activityItem: ReportRailMark {
                            activity: row.activity
                            timeText: row.timeText
                            queuedLabel: root.rail.queuedLabel
                        }
                    }
                }
            }
            // In the list's right margin, beside the rows.
            PxScrollBar {
                id: railScrollBar
                objectName: "railScrollBar"
                anchors.top: list.top
                anchors.bottom: list.bottom
                anchors.right: parent.right
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: PxTheme.color["border.hairline"]
        }
        Item {
            objectName: "railSettings"
            Layout.fillWidth: true
            implicitHeight: settingsRow.implicitHeight + 2 * PxTheme.space["space.12"]
            HoverHandler { id: settingsHover; cursorShape: Qt.PointingHandCursor }
            TapHandler { id: settingsTap; onTapped: root.openSettingsRequested() }
            PxInteractionFill {
                anchors.fill: parent
                row: true
                fillToken: "surface.rail"
                interactive: true
                hovered: settingsHover.hovered
                pressed: settingsTap.pressed
            }
            RowLayout {
                id: settingsRow
                anchors.fill: parent
                anchors.leftMargin: PxTheme.space["space.20"]
                anchors.rightMargin: PxTheme.space["space.20"]
                PxText {
                    text: root.rail.settingsLabel
                    typeToken: "type.label"
                    colorToken: "text.secondary"
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                PxText {
                    objectName: "railSettingsHint"
                    visible: root.rail.settingsHint !== ""
                    text: root.rail.settingsHint
                    typeToken: "mono.meta"
                    colorToken: "text.faint"
                    wrapMode: Text.NoWrap
                }
            }
        }
    }
}
