import QtQuick
import QtQuick.Layouts
import Halvo

// The store game page's lower row, lined up under the media and summary columns: the description,
// the system requirements and the reviews on the left; the features, languages, age-rating,
// platforms and links cards on the right.
Item {
    id: lower_row

    // The game's record: a property map whose keys are its fields, so typed as var.
    required property var game
    required property real main_column_width
    required property real side_column_width
    // The long lists (description, requirements, languages) are made once this turns true.
    required property bool lists_started
    required property bool has_requirements
    required property bool has_languages
    required property string platform_text
    // The requirements tab shown; a tab click asks for another.
    required property string requirements_platform
    signal requirements_platform_picked(string key)
    signal open_web_page(string url)

    height: Math.max(left_column.height, right_column.height)

    Column {
        id: left_column
        objectName: "store_game_left_column"
        width: lower_row.main_column_width
        spacing: 28

        Column {
            objectName: "store_game_about"
            width: lower_row.main_column_width
            spacing: 8
            StoreSectionTitle {
                objectName: "store_game_about_title"
                width: lower_row.main_column_width
                text: "SOBRE O JOGO"
            }
            Rectangle {
                objectName: "store_game_about_divider"
                width: lower_row.main_column_width
                height: 1
                color: Theme.border
            }
            HostLoader {
                objectName: "store_description"
                host: lower_row
                asynchronous: true
                active: lower_row.lists_started
                width: lower_row.main_column_width
                height: item ? (item as Item).implicitHeight : 0
                visible: lower_row.game.description_blocks.length > 0
                sourceComponent: Column {
                    id: description
                    readonly property StoreGameLowerRow lower_row_host: (parent as HostLoader).host as StoreGameLowerRow
                    width: lower_row_host.main_column_width
                    spacing: 8
                    Repeater {
                        objectName: "store_description_blocks"
                        model: description.lower_row_host.game.description_blocks
                        delegate: StoreDescriptionBlock {
                            required property var modelData
                            objectName: "store_description_block"
                            width: parent.width
                            height: implicitHeight
                            kind: modelData.kind || ""
                            text: modelData.text || ""
                        }
                    }
                }
            }
        }
        HostLoader {
            objectName: "store_requirements"
            host: lower_row
            asynchronous: true
            active: lower_row.lists_started && lower_row.has_requirements
            visible: lower_row.has_requirements
            width: lower_row.main_column_width
            height: item ? (item as Item).implicitHeight : 0
            sourceComponent: StoreRequirementsSection {
                readonly property StoreGameLowerRow lower_row_host: (parent as HostLoader).host as StoreGameLowerRow
                game: lower_row_host.game
                platform: lower_row_host.requirements_platform
                onPlatform_picked: (key) => lower_row_host.requirements_platform_picked(key)
            }
        }
        Column {
            objectName: "store_game_reviews"
            width: lower_row.main_column_width
            spacing: 8
            StoreSectionTitle {
                objectName: "store_game_reviews_title"
                width: lower_row.main_column_width
                text: "AVALIAÇÕES DE JOGADORES"
            }
            Rectangle {
                objectName: "store_game_reviews_divider"
                width: lower_row.main_column_width
                height: 1
                color: Theme.border
            }
            Item {
                objectName: "store_game_review_row"
                width: lower_row.main_column_width
                height: Math.max(30, review_text.implicitHeight)
                PlainText {
                    id: review_text
                    objectName: "store_game_review_text"
                    width: Math.max(0, parent.width - review_button.width - 12)
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.WordWrap
                    font.pixelSize: 12
                    text: lower_row.game.review_summary !== "" ? lower_row.game.review_summary
                          : "Ainda não há avaliações. Quem tem o jogo e jogou pelo menos 15 minutos pode avaliar."
                    color: lower_row.game.review_summary !== "" ? Theme.blueLight : Theme.idle
                }
                Rectangle {
                    id: review_button
                    objectName: "store_game_review_button"
                    x: parent.width - width
                    y: (parent.height - 30) / 2
                    width: review_label.implicitWidth + 24
                    height: 30
                    radius: 5
                    border.width: 1
                    border.color: Theme.borderStrong
                    color: review_area.containsMouse ? Theme.pressed : Theme.line
                    PointerArea {
                        id: review_area
                        objectName: "store_game_review_area"
                        onClicked: lower_row.open_web_page(lower_row.game.web_page_url)
                    }
                    PlainText {
                        id: review_label
                        objectName: "store_game_review_label"
                        x: (parent.width - width) / 2
                        y: (30 - height) / 2
                        text: "Ler e escrever avaliações"
                        font.pixelSize: 11
                        font.weight: Font.Bold
                        color: Theme.light
                    }
                }
            }
        }
    }

    Column {
        id: right_column
        objectName: "store_game_right_column"
        x: lower_row.main_column_width + 20
        width: lower_row.side_column_width
        spacing: 14

        HostLoader {
            objectName: "store_features_card"
            host: lower_row
            active: lower_row.game.features.length > 0
            visible: active
            width: lower_row.side_column_width
            height: item ? (item as Item).implicitHeight : 0
            sourceComponent: StoreFeaturesCard {
                readonly property StoreGameLowerRow lower_row_host: (parent as HostLoader).host as StoreGameLowerRow
                features: lower_row_host.game.features
            }
        }
        HostLoader {
            objectName: "store_languages_card"
            host: lower_row
            asynchronous: true
            active: lower_row.lists_started && lower_row.has_languages
            visible: lower_row.has_languages
            width: lower_row.side_column_width
            height: item ? (item as Item).implicitHeight : 0
            sourceComponent: StoreLanguagesCard {
                readonly property StoreGameLowerRow lower_row_host: (parent as HostLoader).host as StoreGameLowerRow
                languages: lower_row_host.game.languages
            }
        }
        HostLoader {
            objectName: "store_age_rating_card"
            host: lower_row
            active: lower_row.game.age_rating !== ""
            visible: active
            width: lower_row.side_column_width
            height: item ? (item as Item).implicitHeight : 0
            sourceComponent: StoreAgeRatingBlock {
                readonly property StoreGameLowerRow lower_row_host: (parent as HostLoader).host as StoreGameLowerRow
                rating: lower_row_host.game.age_rating
                rating_color: lower_row_host.game.age_rating_color
                descriptors: lower_row_host.game.age_descriptors
            }
        }
        Rectangle {
            objectName: "store_game_platforms_box"
            width: lower_row.side_column_width
            height: platforms.implicitHeight + 28
            color: Theme.hover
            radius: 8
            border.width: 1
            border.color: Theme.border
            ColumnLayout {
                id: platforms
                x: 14
                y: 14
                width: Math.max(0, parent.width - 28)
                spacing: 8
                StoreSectionTitle {
                    objectName: "store_game_platforms_title"
                    Layout.fillWidth: true
                    text: "PLATAFORMAS"
                }
                RowLayout {
                    objectName: "store_game_platform_row"
                    Layout.fillWidth: true
                    spacing: 10
                    StorePlatformIcons {
                        objectName: "store_game_platform_icons"
                        visible: lower_row.game.supports_windows || lower_row.game.supports_linux
                        Layout.alignment: Qt.AlignVCenter
                        icon_size: 15
                        supports_windows: lower_row.game.supports_windows
                        supports_linux: lower_row.game.supports_linux
                    }
                    PlainText {
                        objectName: "store_game_platform_text"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        text: lower_row.platform_text
                        font.pixelSize: 12
                        color: Theme.light
                    }
                }
            }
        }
        HostLoader {
            objectName: "store_links_card"
            host: lower_row
            active: lower_row.game.links.length > 0
            visible: active
            width: lower_row.side_column_width
            height: item ? (item as Item).implicitHeight : 0
            sourceComponent: StoreLinksCard {
                readonly property StoreGameLowerRow lower_row_host: (parent as HostLoader).host as StoreGameLowerRow
                links: lower_row_host.game.links
                onOpen_link: (url) => lower_row_host.open_web_page(url)
            }
        }
    }
}
