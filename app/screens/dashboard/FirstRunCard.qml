pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// What the editor's place shows while there are no reports: a welcome, three steps, and a
// record button that creates a report and starts dictating at once.
Flickable {
    id: root
    required property DashboardScaffold scaffold
    signal recordRequested()
    signal openSettingsRequested()
    readonly property var texts: root.scaffold.firstRunTexts

    contentWidth: width
    contentHeight: column.implicitHeight + 2 * PxTheme.space["space.34"]
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    ColumnLayout {
        id: column
        width: Math.min(760, root.width - 2 * PxTheme.space["space.34"])
        x: Math.round((root.width - width) / 2)
        y: Math.max(PxTheme.space["space.34"], Math.round((root.height - implicitHeight) / 2))
        spacing: PxTheme.space["space.16"]

        Rectangle {
            implicitWidth: badgeRow.implicitWidth + 2 * PxTheme.space["space.8"]
            implicitHeight: badgeRow.implicitHeight + 2 * PxTheme.space["space.4"]
            radius: PxTheme.radius["radius.pill"]
            color: PxTheme.color["pill.mint.bg"]
            RowLayout {
                id: badgeRow
                anchors.centerIn: parent
                spacing: PxTheme.space["space.6"]
                PxStatusDot { status: PxStatus.Ready; size: 9 }
                PxText { text: root.texts.badge; typeToken: "type.pill"; colorToken: "pill.mint.ink"; wrapMode: Text.NoWrap }
            }
        }
        PxText {
            text: root.texts.title
            typeToken: "type.display"
            colorToken: "text.title"
            Layout.fillWidth: true
        }
        PxText {
            text: root.texts.body
            typeToken: "type.lead"
            colorToken: "text.secondary"
            Layout.fillWidth: true
            Layout.maximumWidth: 600
        }

        RowLayout {
            id: steps
            Layout.fillWidth: true
            Layout.topMargin: PxTheme.space["space.8"]
            spacing: PxTheme.space["space.12"]
            // Equal heights: every card takes the tallest content.
            readonly property real cardHeight: Math.max(step0.contentHeight, step1.contentHeight, step2.contentHeight)
                                               + 2 * PxTheme.space["space.16"]
            FirstRunStep { id: step0; step: root.scaffold.firstRunSteps[0]; Layout.preferredHeight: steps.cardHeight }
            FirstRunStep { id: step1; step: root.scaffold.firstRunSteps[1]; Layout.preferredHeight: steps.cardHeight }
            FirstRunStep { id: step2; step: root.scaffold.firstRunSteps[2]; Layout.preferredHeight: steps.cardHeight }
        }

        PxCard {
            Layout.fillWidth: true
            Layout.topMargin: PxTheme.space["space.8"]
            implicitHeight: cta.implicitHeight + 2 * PxTheme.space["space.20"]
            elevated: true
            RowLayout {
                id: cta
                x: PxTheme.space["space.20"]
                y: PxTheme.space["space.20"]
                width: parent.width - 2 * PxTheme.space["space.20"]
                spacing: PxTheme.space["space.20"]
                PxRecordButton {
                    objectName: "firstRunRecord"
                    size: PxRecordSize.Hero
                    tooltipLabel: root.texts.recordTooltip
                    showTooltip: true
                    pressHandler: () => root.recordRequested()
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: PxTheme.space["space.4"]
                    PxText { text: root.texts.ctaTitle; typeToken: "type.panelTitle"; colorToken: "text.title"; Layout.fillWidth: true }
                    PxText { text: root.texts.ctaSubtitle; typeToken: "type.meta"; colorToken: "text.secondary"; Layout.fillWidth: true }
                }
                Rectangle {
                    Layout.fillHeight: true
                    implicitWidth: 1
                    color: PxTheme.color["border.hairline"]
                }
                ColumnLayout {
                    Layout.preferredWidth: 250
                    Layout.maximumWidth: 250
                    PxButton {
                        objectName: "firstRunSettings"
                        Layout.fillWidth: true
                        // Its label whole: in a narrow card the texts beside it wrap instead.
                        Layout.minimumWidth: implicitWidth
                        label: root.texts.openSettings
                        pressHandler: () => root.openSettingsRequested()
                    }
                }
            }
        }
    }
}
