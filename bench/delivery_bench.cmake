# The delivery benchmark drives the Runner's X11 services into the test target application
# (built with the tests) on the display of scripts/with-services.sh.
target_link_libraries(${_name} PRIVATE parlavox_runner_services PkgConfig::X11DEPS QCoro6::Core)
target_include_directories(${_name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
if(TARGET parlavox_test_target)
  add_dependencies(${_name} parlavox_test_target)
endif()
