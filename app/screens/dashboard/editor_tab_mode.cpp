/*
 * Converts between editor tab modes and document tabs and gives both their names. The llm mode
 * pairs with the note tab and transcription with dictated, in both directions, so the two
 * conversions must be changed together. Any other value falls to the transcription or dictated
 * side.
 */
#include "app/screens/dashboard/editor_tab_mode.h"

namespace parlavox::screens {

QString toString(EditorTabMode mode)
{
    return mode == EditorTabMode::llm ? QStringLiteral("EditorTabMode.llm")
                                      : QStringLiteral("EditorTabMode.transcription");
}

QString documentTabName(DocumentTab tab)
{
    return tab == DocumentTab::note ? QStringLiteral("note") : QStringLiteral("dictated");
}

QString toString(DocumentTab tab)
{
    return QStringLiteral("DocumentTab.") + documentTabName(tab);
}

DocumentTab documentTabOf(EditorTabMode mode)
{
    return mode == EditorTabMode::llm ? DocumentTab::note : DocumentTab::dictated;
}

EditorTabMode editorTabModeOf(DocumentTab tab)
{
    return tab == DocumentTab::note ? EditorTabMode::llm : EditorTabMode::transcription;
}

} // namespace parlavox::screens
