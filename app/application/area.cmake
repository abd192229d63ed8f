# Root views that stand until the screens arrive.
qt_add_resources(parlavox_application "parlavox_root_qml"
  PREFIX "/parlavox"
  BASE ${CMAKE_CURRENT_SOURCE_DIR}/application/qml
  FILES application/qml/PlaceholderRoot.qml)
