# Drives the root view with QTest keys.
target_link_libraries(root_view_bench PRIVATE parlavox_screens Qt6::Quick Qt6::Test)
