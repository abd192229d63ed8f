# The screens' QML module (Parlavox.Screens): the QML files of every subfolder (dashboard,
# settings, overlay, shell...) flattened under their file names, compiled with qmlcachegen,
# over the controllers and view stores of parlavox_screens. Engines import it from
# "qrc:/qt/qml", next to Parlavox.Kit.
file(GLOB_RECURSE _screens_qml CONFIGURE_DEPENDS ${_dir}/*.qml)
foreach(_file ${_screens_qml})
  get_filename_component(_name ${_file} NAME)
  set_source_files_properties(${_file} PROPERTIES QT_RESOURCE_ALIAS ${_name})
endforeach()
# The generated type registration includes the headers by their file names.
file(GLOB _screens_dirs LIST_DIRECTORIES true ${_dir}/*)
foreach(_sub ${_dir} ${_screens_dirs})
  if(IS_DIRECTORY ${_sub})
    target_include_directories(parlavox_screens PRIVATE ${_sub})
  endif()
endforeach()
qt_add_qml_module(parlavox_screens
  URI Parlavox.Screens
  VERSION 1.0
  RESOURCE_PREFIX /qt/qml
  NO_PLUGIN
  DEPENDENCIES QtQuick Parlavox.Kit
  OUTPUT_DIRECTORY ${PARLAVOX_QML_DIR}/Parlavox/Screens
  QML_FILES ${_screens_qml})
