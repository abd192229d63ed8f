# The kit's QML module (Parlavox.Kit): one QML file per control, compiled with qmlcachegen,
# over the C++ types of parlavox_kit. Engines import it from "qrc:/qt/qml".
file(GLOB _kit_qml CONFIGURE_DEPENDS ${_dir}/*.qml)
foreach(_file ${_kit_qml})
  get_filename_component(_name ${_file} NAME)
  set_source_files_properties(${_file} PROPERTIES QT_RESOURCE_ALIAS ${_name})
endforeach()
# The generated type registration includes the headers by their file names.
target_include_directories(parlavox_kit PRIVATE ${_dir})
set(PARLAVOX_QML_DIR ${CMAKE_BINARY_DIR}/qml CACHE INTERNAL "Build-tree QML import folder")
qt_add_qml_module(parlavox_kit
  URI Parlavox.Kit
  VERSION 1.0
  RESOURCE_PREFIX /qt/qml
  NO_PLUGIN
  DEPENDENCIES QtQuick
  OUTPUT_DIRECTORY ${PARLAVOX_QML_DIR}/Parlavox/Kit
  QML_FILES ${_kit_qml})
