import QtQuick
import Halvo

// The activation dialog's green success line.
RedeemResultNotice {
    success: true
}
