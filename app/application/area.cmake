# The overlay engine's root view.
qt_add_resources(parlavox_application "parlavox_root_qml"
  PREFIX "/parlavox"
  BASE ${CMAKE_CURRENT_SOURCE_DIR}/application/qml
  FILES application/qml/OverlayRoot.qml)
