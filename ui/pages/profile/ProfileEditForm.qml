import QtQuick
import QtQuick.Layouts
import Halvo

// The "EDITAR PERFIL" card over the profile: display name, country (chips or typed), bio, and
// remove photo, cancel and save. It edits the screen's edit_* values.
Item {
    id: form
    property var screen
    // Tab and Shift+Tab in a field of the card stay among the card's fields; from anywhere behind
    // the form they enter the card.
    readonly property bool focus_fence: true

    ModalFocusGuard { fence: form }

    Rectangle {
        objectName: "profile_edit_backdrop"
        width: form.screen ? form.screen.window_width : form.width
        height: form.height
        color: Theme.backdropAE6
        MouseArea { anchors.fill: parent; hoverEnabled: true }
    }

    Item {
        id: container
        x: 24
        width: (form.screen ? form.screen.window_width : form.width) - 48
        // The card's preferred height, held to the page's height less 48 but never below its
        // minimum, where the three fields shrink to 32 px: a page shorter than that keeps the
        // minimum card 24 from the top and the rest runs below the page.
        readonly property real preferred_height: content.implicitHeight + 48
        readonly property real minimum_height: preferred_height - 3 * Math.max(0, name_field.implicitHeight - 32)
        readonly property real card_height: Math.max(minimum_height, Math.min(preferred_height, form.height - 48))
        height: card_height
        y: Math.max(0, form.height - 48 - card_height) / 2 + 24

        Rectangle {
            id: card
            objectName: "profile_edit_card"
            width: 500
            height: container.card_height
            x: Math.max(0, container.width - 500) / 2
            color: Theme.bar
            border.width: 1
            border.color: Theme.borderStrong
            radius: 10
            clip: true

            ColumnLayout {
                id: content
                x: 24; y: 24
                width: 452
                height: container.card_height - 48
                spacing: 16

                RowLayout {
                    objectName: "profile_edit_header"
                    Layout.preferredWidth: 452
                    Layout.minimumHeight: implicitHeight
                    RowLayout {
                        spacing: 8
                        SvgIcon { objectName: "profile_edit_icon"; Layout.preferredWidth: 16; Layout.preferredHeight: 16; svg: Icons.edit; color: Theme.blueLight }
                        PlainText {
                            objectName: "profile_edit_title"
                            text: "EDITAR PERFIL"
                            font.pixelSize: 14
                            font.weight: Font.ExtraBold
                            color: Theme.white
                        }
                    }
                    Item { Layout.fillWidth: true }
                    ButtonBase {
                        id: close
                        objectName: "profile_edit_close"
                        Layout.preferredWidth: 24; Layout.preferredHeight: 24
                        radius: 4
                        idleColor: "transparent"
                        hoverColor: Theme.redA21
                        fade: 120
                        onClicked: form.screen.profile_editing = false
                        SvgIcon { objectName: "profile_edit_close_icon"; x: 6; y: 6; width: 12; height: 12; svg: Icons.close; color: close.hovered ? Theme.red : Theme.idle }
                    }
                }
                Rectangle { Layout.preferredWidth: 452; Layout.preferredHeight: 1; Layout.minimumHeight: 1; Layout.maximumHeight: 1; color: Theme.line }

                ColumnLayout {
                    spacing: 6
                    Layout.maximumHeight: implicitHeight
                    Layout.fillHeight: true
                    PlainText {
                        objectName: "profile_edit_name_label"
                        Layout.preferredWidth: 452
                        Layout.minimumHeight: implicitHeight
                        text: "NOME DE EXIBIÇÃO (PERSONA NAME)"
                        font.pixelSize: 11; font.weight: Font.ExtraBold; color: Theme.idle
                    }
                    TextField {
                        id: name_field
                        objectName: "profile_edit_name"
                        Layout.preferredWidth: 452
                        Layout.minimumHeight: 32
                        Layout.maximumHeight: implicitHeight
                        Layout.fillHeight: true
                        placeholder_text: "Como você quer ser chamado..."
                        text: form.screen ? form.screen.edit_display_name : ""
                        onTextChanged: form.screen.edit_display_name = text
                    }
                }
                ColumnLayout {
                    spacing: 6
                    Layout.maximumHeight: implicitHeight
                    Layout.fillHeight: true
                    PlainText {
                        objectName: "profile_edit_country_label"
                        Layout.preferredWidth: 452
                        Layout.minimumHeight: implicitHeight
                        text: "PAÍS / REGIÃO"
                        font.pixelSize: 11; font.weight: Font.ExtraBold; color: Theme.idle
                    }
                    ProfileCountryPicker {
                        objectName: "profile_country_picker"
                        Layout.preferredWidth: 452
                        Layout.minimumHeight: implicitHeight
                        selected_country: form.screen ? form.screen.edit_country : ""
                        onChosen: (c) => form.screen.edit_country = c
                    }
                    TextField {
                        objectName: "profile_edit_country"
                        Layout.preferredWidth: 452
                        Layout.minimumHeight: 32
                        Layout.maximumHeight: implicitHeight
                        Layout.fillHeight: true
                        placeholder_text: "Ou digite outro país..."
                        text: form.screen ? form.screen.edit_country : ""
                        onTextChanged: form.screen.edit_country = text
                    }
                }
                ColumnLayout {
                    spacing: 6
                    Layout.maximumHeight: implicitHeight
                    Layout.fillHeight: true
                    PlainText {
                        objectName: "profile_edit_bio_label"
                        Layout.preferredWidth: 452
                        Layout.minimumHeight: implicitHeight
                        text: "SOBRE VOCÊ (SUMÁRIO / BIO DO PERFIL)"
                        font.pixelSize: 11; font.weight: Font.ExtraBold; color: Theme.idle
                    }
                    TextField {
                        objectName: "profile_edit_bio"
                        Layout.preferredWidth: 452
                        Layout.minimumHeight: 32
                        Layout.maximumHeight: implicitHeight
                        Layout.fillHeight: true
                        placeholder_text: "Escreva uma breve descrição sobre você..."
                        text: form.screen ? form.screen.edit_bio : ""
                        onTextChanged: form.screen.edit_bio = text
                    }
                }

                // "REMOVER FOTO" at the left end, the spacer, then cancel and save at the right.
                RowLayout {
                    objectName: "profile_edit_buttons"
                    Layout.preferredWidth: 452
                    Layout.preferredHeight: 36
                    Layout.minimumHeight: 36
                    spacing: 12
                    HostLoader {
                        id: remove_slot
                        objectName: "remove_photo_slot"
                        host: form
                        active: form.screen ? form.screen.shown_avatar_width > 0 : false
                        visible: active
                        Layout.preferredWidth: 130
                        Layout.minimumWidth: 130
                        Layout.maximumWidth: 130
                        Layout.preferredHeight: 36
                        sourceComponent: ProfileRemovePhotoButton {
                            readonly property ProfileEditForm profile_edit_form: (parent as HostLoader).host as ProfileEditForm
                            objectName: "remove_photo_button"
                            onClicked: {
                                profile_edit_form.screen.remove_avatar()
                                profile_edit_form.screen.profile_editing = false
                            }
                        }
                    }
                    Item { objectName: "profile_edit_spacer"; Layout.fillWidth: true; Layout.minimumWidth: 0 }
                    ButtonBase {
                        objectName: "profile_edit_cancel"
                        Accessible.role: Accessible.Button
                        Accessible.name: "CANCELAR"
                        Layout.preferredWidth: 110; Layout.minimumWidth: 110; Layout.maximumWidth: 110; Layout.preferredHeight: 36
                        radius: 6
                        border.width: 1
                        border.color: Theme.borderStrong
                        idleColor: Theme.line
                        onClicked: form.screen.profile_editing = false
                        PlainText {
                            objectName: "profile_edit_cancel_label"
                            anchors.centerIn: parent
                            text: "CANCELAR"
                            font.pixelSize: 11; font.weight: Font.ExtraBold; color: Theme.idle
                        }
                    }
                    ButtonBase {
                        objectName: "profile_edit_save"
                        Accessible.role: Accessible.Button
                        Accessible.name: "SALVAR ALTERAÇÕES"
                        Layout.preferredWidth: 170; Layout.minimumWidth: 170; Layout.maximumWidth: 170; Layout.preferredHeight: 36
                        radius: 6
                        idleColor: Theme.blueSelection
                        hoverColor: Theme.blue
                        fade: 120
                        onClicked: {
                            const s = form.screen
                            s.save_profile(s.edit_display_name, s.edit_bio, s.edit_country, s.edit_avatar_url)
                            s.profile_editing = false
                        }
                        PlainText {
                            objectName: "profile_edit_save_label"
                            anchors.centerIn: parent
                            text: "SALVAR ALTERAÇÕES"
                            font.pixelSize: 11; font.weight: Font.ExtraBold; color: Theme.white
                        }
                    }
                }
            }
        }
    }
}
