# The reference reads go through sqlite3mc's C interface (its symbols come with the storage
# library); only its header is needed here.
target_include_directories(${_name} PRIVATE $<TARGET_PROPERTY:sqlite3mc,INTERFACE_INCLUDE_DIRECTORIES>)
