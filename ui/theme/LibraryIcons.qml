pragma Singleton
import QtQuick

// The library game page's own icons: line icons on a 24 × 24 view box drawn as white strokes
// (tinted by SvgIcon), and the filled platform marks of its compatibility chips.
QtObject {
    function svg(body) {
        return '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#ffffff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">'
            + body + '</svg>'
    }

    readonly property string folder: svg('<path d="M22 19a2 2 0 0 1-2 2H4a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h5l2 3h9a2 2 0 0 1 2 2z"/>')
    readonly property string shield: svg('<path d="M12 22s8-4 8-10V5l-8-3-8 3v7c0 6 8 10 8 10z"/>')
    readonly property string clock: svg('<circle cx="12" cy="12" r="10"/><polyline points="12 6 12 12 16 14"/>')
    readonly property string arrow_right: svg('<line x1="5" y1="12" x2="19" y2="12"/><polyline points="12 5 19 12 12 19"/>')
    readonly property string download_tray: svg('<path d="M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4"/><polyline points="7 10 12 15 17 10"/><line x1="12" y1="15" x2="12" y2="3"/>')
    readonly property string penguin: svg('<path d="M12 2c-2.5 0-4 2-4 4.8 0 1.7.3 2.7-.8 4.4C5.9 13 5 15 5 17c0 1.4.6 2.3 1.6 2.9"/><path d="M12 2c2.5 0 4 2 4 4.8 0 1.7-.3 2.7.8 4.4C18.1 13 19 15 19 17c0 1.4-.6 2.3-1.6 2.9"/><path d="M6.6 19.9c-1 .6-1.4 1.4-.8 1.8.9.5 3 .3 4.4.3h3.6c1.4 0 3.5.2 4.4-.3.6-.4.2-1.2-.8-1.8"/><circle cx="10.3" cy="6.5" r=".6"/><circle cx="13.7" cy="6.5" r=".6"/><path d="M10.5 9l1.5 1 1.5-1"/>')
    readonly property string apple_mark: '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="#ffffff"><path d="M16.4 12.6c0-2.4 2-3.6 2.1-3.7-1.1-1.7-2.9-1.9-3.5-1.9-1.5-.2-2.9.9-3.7.9-.8 0-1.9-.9-3.2-.8-1.6 0-3.2 1-4 2.5-1.7 3-.4 7.4 1.2 9.8.8 1.2 1.8 2.5 3 2.4 1.2 0 1.7-.8 3.1-.8 1.5 0 1.9.8 3.2.8 1.3 0 2.2-1.2 3-2.4.9-1.4 1.3-2.7 1.3-2.8-.1 0-2.5-1-2.5-4zM14 5.5c.7-.8 1.1-1.9 1-3-1 0-2.1.7-2.8 1.5-.6.7-1.2 1.8-1 2.9 1 .1 2.1-.6 2.8-1.4z"/></svg>'
}
