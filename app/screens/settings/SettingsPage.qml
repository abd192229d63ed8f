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
                    title: root.sections.sectionTitle
                    subtitle: root.sections.sectionSubtitle
                    section: root.sections.transcription
                    page: root
                }
                FormattingSettingsSection {
                    anchors.fill: parent
                    visible: root.sections.section === "formatting"
                    title: root.sections.sectionTitle
                    subtitle: root.sections.sectionSubtitle
                    section: root.sections.formatting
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
                    title: root.sections.sectionTitle
                    subtitle: root.sections.sectionSubtitle
                    section: root.sections.overlay
                }
                DictationSettingsSection {
                    anchors.fill: parent
                    visible: root.sections.section === "dictation"
                    title: root.sections.sectionTitle
                    subtitle: root.sections.sectionSubtitle
                    section: root.sections.dictation
                    onGeneralSectionRequested: root.sections.selectSection("general")
                }
                GeneralSettingsSection {
                    anchors.fill: parent
                    visible: root.sections.section === "general"
                    title: root.sections.sectionTitle
                    subtitle: root.sections.sectionSubtitle
                    section: root.sections.general
                    page: root
                }
                SettingsSectionView {
                    anchors.fill: parent
                    visible: root.sections.section === "about"
                    title: root.sections.sectionTitle
                    subtitle: root.sections.sectionSubtitle
                    AboutSection { section: root.sections.about; Layout.fillWidth: true }
                }
                SettingsSectionView {
                    anchors.fill: parent
                    visible: root.sections.section === "notices"
                    title: root.sections.sectionTitle
                    subtitle: root.sections.sectionSubtitle
                    NoticesSection { credits: root.sections.about.credits; Layout.fillWidth: true }
                }
            }
        }
    }
}
