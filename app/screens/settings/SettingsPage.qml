pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Parlavox.Kit
import Parlavox.Screens

// The page of the route "/settings/" (mounted by the shell). Stable interface: the root
// component is SettingsPage with one required property, `pageState` (a SettingsPageState the
// settings module makes for each navigation from the route's argument).
Item {
    id: root
    required property SettingsPageState pageState
    readonly property SettingsSectionsViewState sections: pageState.sections

    anchors.fill: parent
    Component.onCompleted: root.pageState.start(root)

    // The scrim over the dashboard; clicks stop here.
    Rectangle {
        anchors.fill: parent
        color: PxTheme.color["surface.scrim"]
        MouseArea { anchors.fill: parent; hoverEnabled: true }
    }

    PxModal {
        id: frame
        objectName: "settingsModal"
        anchors.centerIn: parent
        requestedWidth: 1080
        requestedHeight: 700

        RowLayout {
            anchors.fill: parent
            spacing: 0

            // The rail.
            Rectangle {
                objectName: "settingsRail"
                Layout.preferredWidth: PxTheme.size["size.modalRail"]
                Layout.fillHeight: true
                color: PxTheme.color["surface.modalRail"]
                radius: 13
                Rectangle {
                    // squares the rail's right side
                    anchors.right: parent.right
                    width: 13
                    height: parent.height
                    color: parent.color
                }
                Rectangle {
                    anchors.right: parent.right
                    width: 1
                    height: parent.height
                    color: PxTheme.color["border.hairline"]
                }
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: PxTheme.space["space.16"]
                    spacing: PxTheme.space["space.12"]
                    PxText {
                        text: Translator.translateKey("settingsTitle")
                        typeToken: "type.subtitle"
                        colorToken: "text.title"
                        weight: 600
                        Layout.fillWidth: true
                    }
                    Flickable {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        contentHeight: railColumn.implicitHeight
                        boundsBehavior: Flickable.StopAtBounds
                        Column {
                            id: railColumn
                            width: parent.width
                            spacing: 2
                            Repeater {
                                model: root.sections.railEntries
                                delegate: SettingsRailItem {
                                    required property var modelData
                                    width: railColumn.width
                                    label: modelData.label
                                    badge: modelData.badge
                                    selected: modelData.section === root.sections.section
                                    objectName: "rail:" + modelData.section
                                    onClicked: root.sections.selectSection(modelData.section)
                                }
                            }
                        }
                    }
                    PxDivider { Layout.fillWidth: true }
                    PxText {
                        text: Translator.translateKey("settingsInterfaceSize")
                        typeToken: "type.small"
                        colorToken: "text.meta"
                        Layout.fillWidth: true
                    }
                    PxChoiceGroup {
                        objectName: "interfaceSizePicker"
                        Layout.fillWidth: true
                        values: root.sections.interfaceSizes
                        selected: root.sections.interfaceSize
                        labelOf: (value) => root.sections.interfaceSizeLabel(value)
                        changeHandler: (value) => root.sections.setInterfaceSize(value)
                    }
                    PxButton {
                        objectName: "settingsClose"
                        Layout.fillWidth: true
                        label: Translator.translateKey("settingsClose")
                        kind: PxButtonKind.Neutral
                        pressHandler: () => root.sections.close()
                    }
                }
            }

            // The selected section.
            Item {
                id: content
                objectName: "settingsContent"
                Layout.fillWidth: true
                Layout.fillHeight: true
                TranscriptionSettingsSection {
                    anchors.fill: parent
                    visible: root.sections.section === "transcription"
                    sections: root.sections
                    page: root
                }
                FormattingSettingsSection {
                    anchors.fill: parent
                    visible: root.sections.section === "formatting"
                    sections: root.sections
                }
                SettingsSectionView {
                    anchors.fill: parent
                    visible: root.sections.section === "microphone"
                    title: root.sections.sectionTitle
                    subtitle: root.sections.sectionSubtitle
                    MicrophoneSectionView { section: root.pageState.microphone; Layout.fillWidth: true }
                }
                OverlaySettingsSection {
                    anchors.fill: parent
                    visible: root.sections.section === "overlay"
                    sections: root.sections
                }
                DictationSettingsSection {
                    anchors.fill: parent
                    visible: root.sections.section === "dictation"
                    sections: root.sections
                }
                GeneralSettingsSection {
                    anchors.fill: parent
                    visible: root.sections.section === "general"
                    sections: root.sections
                    page: root
                }
                SettingsSectionView {
                    anchors.fill: parent
                    visible: root.sections.section === "about"
                    title: root.sections.sectionTitle
                    subtitle: root.sections.sectionSubtitle
                    AboutSection { sections: root.sections; Layout.fillWidth: true }
                }
                SettingsSectionView {
                    anchors.fill: parent
                    visible: root.sections.section === "notices"
                    title: root.sections.sectionTitle
                    subtitle: root.sections.sectionSubtitle
                    NoticesSection { credits: root.sections.credits; Layout.fillWidth: true }
                }
            }
        }
    }
}
