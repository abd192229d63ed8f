#pragma once

#include <QObject>
#include <QString>

namespace parlavox::screens {

// Which text the editor shows: the laid-out note (llm) or the dictated takes (transcription).
namespace EditorTabModes {
Q_NAMESPACE
enum Value { llm, transcription };
Q_ENUM_NS(Value)
} // namespace EditorTabModes
using EditorTabMode = EditorTabModes::Value;

// The two tabs of the report header, in the order shown; note is llm, dictated transcription.
namespace DocumentTabs {
Q_NAMESPACE
enum Value { dictated, note };
Q_ENUM_NS(Value)
} // namespace DocumentTabs
using DocumentTab = DocumentTabs::Value;

// "EditorTabMode.llm", "DocumentTab.note"
QString toString(EditorTabMode mode);
QString toString(DocumentTab tab);
QString documentTabName(DocumentTab tab);

DocumentTab documentTabOf(EditorTabMode mode);
EditorTabMode editorTabModeOf(DocumentTab tab);

} // namespace parlavox::screens
