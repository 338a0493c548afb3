# The host's answers from the platform's world (included by this folder's CMakeLists).
target_sources(zelvo_apphost PRIVATE ${CMAKE_CURRENT_LIST_DIR}/WorldResponder.cpp)
target_link_libraries(zelvo_apphost PUBLIC ZelvoState zelvocore_words)
