import QtQuick
import Halvo

// The activation dialog's red error line.
RedeemResultNotice {
    success: false
}
