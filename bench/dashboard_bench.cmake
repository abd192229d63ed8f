target_link_libraries(dashboard_bench PRIVATE parlavox_screens Qt6::Quick)
