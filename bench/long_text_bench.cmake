# Types into the pane with QTest key events.
target_link_libraries(long_text_bench PRIVATE parlavox_screens Qt6::Quick Qt6::Test)
