# The X11 services run in this program for real: it needs the xcb platform (the harness's
# Xvfb), the Runner's services, and the target application the text is delivered into.
target_link_libraries(${_target} PRIVATE parlavox_runner_services PkgConfig::X11DEPS)
add_executable(parlavox_test_target ${_dir}/target_app/main.cpp)
target_link_libraries(parlavox_test_target PRIVATE Qt6::Widgets)
add_dependencies(${_target} parlavox_test_target)
cmake_language(DEFER CALL set_tests_properties runner PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb")
