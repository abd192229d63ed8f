import QtQuick
import Parlavox.Kit

// A route whose page is not part of this build.
Rectangle {
    color: PxTheme.color["surface.window"]
}
