import QtQuick

// Keeps the keyboard of a window out of what lies behind an open modal item, `fence` (an item
// that declares `focus_fence`; its fields walk Tab and Shift+Tab among themselves). While the
// focus is behind the fence (nothing focused, the window itself, or an item drawn below it), Tab
// goes to the first field of the topmost open fence and Shift+Tab to its last; with no field
// there the focus leaves the item behind. An item behind that holds the focus when the fence
// opens, or takes it while the fence is open, gives it up, so what is typed reaches nothing behind.
// Items drawn above the fence (menus, popups) keep their own keys.
Item {
    id: guard
    required property Item fence

    readonly property bool open: fence !== null && fence.visible && Window.window !== null
    readonly property bool focus_behind: open && behind(Window.activeFocusItem, fence)

    Component.onCompleted: if (open) release_focus_behind(fence)
    onOpenChanged: if (open) release_focus_behind(fence)
    Connections {
        target: guard.Window.window
        function onActiveFocusItemChanged() { if (guard.open) guard.release_focus_behind(guard.fence) }
    }

    function inside(item, root) {
        for (let p = item; p; p = p.parent)
            if (p === root) return true
        return false
    }

    // Whether the item is drawn below the fence: outside it and earlier in the paint order (an
    // ancestor, or a branch that comes first by z, then by place among its siblings). No item
    // counts as behind.
    function behind(item, target) {
        if (!item) return true
        if (inside(item, target)) return false
        const a = [], b = []
        for (let p = item; p; p = p.parent) a.unshift(p)
        for (let p = target; p; p = p.parent) b.unshift(p)
        let i = 0
        while (i < a.length && i < b.length && a[i] === b[i]) ++i
        if (i === 0) return false
        if (i === a.length) return true
        if (a[i].z !== b[i].z) return a[i].z < b[i].z
        const siblings = a[i - 1].children
        for (let k = 0; k < siblings.length; ++k) {
            if (siblings[k] === a[i]) return true
            if (siblings[k] === b[i]) return false
        }
        return false
    }

    // The visible fence drawn last in the window.
    function topmost_fence() {
        let top = null
        const visit = (item) => {
            if (!item.visible) return
            if (item.focus_fence === true) top = item
            const kids = []
            for (let k = 0; k < item.children.length; ++k) kids.push({ item: item.children[k], at: k })
            kids.sort((x, y) => x.item.z - y.item.z || x.at - y.at)
            for (const kid of kids) visit(kid.item)
        }
        if (Window.contentItem) visit(Window.contentItem)
        return top
    }

    // The fence's fields in the window's focus chain.
    function fields_of(target) {
        const fields = []
        for (let next = target.nextItemInFocusChain(true);
             next && next !== target && inside(next, target) && fields.indexOf(next) < 0 && fields.length < 1000;
             next = next.nextItemInFocusChain(true))
            fields.push(next)
        return fields
    }

    function release_focus_behind(target) {
        const item = Window.activeFocusItem
        if (item && item !== Window.contentItem && behind(item, target)) item.focus = false
    }

    function enter(forward) {
        const target = topmost_fence() || fence
        const fields = fields_of(target)
        if (fields.length > 0)
            fields[forward ? 0 : fields.length - 1].forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        else
            release_focus_behind(target)
    }

    // Every open fence has these; with several open, the one that gets the key (ambiguously)
    // enters the topmost.
    Shortcut {
        sequences: ["Tab"]
        enabled: guard.focus_behind
        onActivated: guard.enter(true)
        onActivatedAmbiguously: guard.enter(true)
    }
    Shortcut {
        sequences: ["Shift+Tab", "Backtab"]
        enabled: guard.focus_behind
        onActivated: guard.enter(false)
        onActivatedAmbiguously: guard.enter(false)
    }
}
